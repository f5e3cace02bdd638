#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Flat text button of the MPE settings panel: light plate with dark text while on, dark plate with
    light text while off. A momentary one is on exactly while the mouse is held down. */
class KivMpeButtonComponent : public juce::Button
{
public:
    static constexpr juce::uint32 light = 0xffcccccc;
    static constexpr juce::uint32 dark = 0xff333333;

    KivMpeButtonComponent (juce::String text, bool momentary);

    bool isMomentary() const noexcept { return momentary; }
    const juce::String& getText() const noexcept { return text; }
    bool isPressed() const noexcept { return pressed; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    bool momentary;
    juce::String text;
    bool pressed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivMpeButtonComponent)
};
