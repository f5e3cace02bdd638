#pragma once

#include <memory>

#include "ui/toolkit/KivButton.h"

/** Icon button made from one SVG text, shown in three colours: off, on, and (over an off, enabled
    button) the hover colour, the on colour lightened. The SVG's black fills are what is recoloured.
    An SVG that does not parse gives a button that works but shows no icon. */
class KivIconButtonComponent : public KivButton
{
public:
    KivIconButtonComponent (const juce::String& svgText, juce::Colour onColour, juce::Colour offColour, bool momentary);
    ~KivIconButtonComponent() override;

    /** The hover colour for an on colour: each channel keeps 5/7 of its distance to white. */
    static juce::Colour hoverColourFor (juce::Colour onColour) noexcept;

    /** Which drawables show now; the hover drawable lies over the off one. */
    bool isShowingHover() const noexcept { return hoverDrawable->isVisible(); }
    bool isShowingOn() const noexcept { return onDrawable->isVisible(); }
    bool isShowingOff() const noexcept { return offDrawable->isVisible(); }
    bool hasIcon() const noexcept { return iconParsed; }

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void enablementChanged() override {}
    void resized() override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    void buttonStateChanged() override;

private:
    void updateIconState();

    std::unique_ptr<juce::Drawable> offDrawable, hoverDrawable, onDrawable;
    juce::Colour iconOffColour, iconHoverColour, iconOnColour;
    bool isHovering = false;
    bool iconParsed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivIconButtonComponent)
};
