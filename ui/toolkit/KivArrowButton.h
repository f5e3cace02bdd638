/*
 * Declares the preset box's arrow button. Its direction and momentary flag can only be changed by
 * setupArrow, and its two public colours stay open to owners.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Left or right arrow of the preset box; momentary after setupArrow. Never takes key presses. */
class KivArrowButton : public juce::Button
{
public:
    KivArrowButton();
    ~KivArrowButton() override = default;

    void setupArrow (bool pointsLeft);

    bool isMomentary() const noexcept { return momentary; }
    bool isPointingLeft() const noexcept { return pointsLeft; }
    juce::Colour getArrowColour() const;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    /* Returning false passes every key press on to the parent component. */
    bool keyPressed (const juce::KeyPress&) override { return false; }
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    /* These are public so owners can restyle the button; setupArrow sets both back to these same
       defaults. */
    juce::Colour onColour{ 0xff1c1c1e };
    juce::Colour offColour{ 0xff969696 };

private:
    bool momentary = false;
    bool pointsLeft = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivArrowButton)
};
