#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Text button with a square plate and a settable text height; long captions wrap to two lines and
    shrink to fit. Base of the icon button. */
class KivButton : public juce::Button
{
public:
    KivButton (juce::String text, bool momentary);
    ~KivButton() override = default;

    bool isMomentary() const noexcept { return momentary; }
    const juce::String& getText() const noexcept { return text; }

    float textHeight = 13.0f;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    virtual void setOnColour (juce::Colour colour);
    juce::Colour getOnColour() const noexcept { return onColour; }
    juce::Colour getOffColour() const noexcept { return offColour; }

protected:
    bool momentary;
    juce::String text;
    juce::Colour onColour{ 0xff1c1c1e };
    juce::Colour offColour{ 0xffa0a0a0 };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivButton)
};
