#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Rectangular text button of the front panel: a light plate with dark text when on, a dark plate
    with light text when off. Momentary buttons are on only while held. */
class KivTextButtonComponent : public juce::Button
{
public:
    KivTextButtonComponent (juce::String text, bool momentary);
    ~KivTextButtonComponent() override = default;

    bool isMomentary() const noexcept { return momentary; }
    const juce::String& getText() const noexcept { return text; }
    void setText (const juce::String& newText);

    juce::Colour getPlateColour() const;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    juce::Colour onColour{ 0xff1c1c1e };
    juce::Colour offColour{ 0xffa0a0a0 };

private:
    juce::String text;
    bool momentary;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivTextButtonComponent)
};
