/*
 * Draws a filled triangle pointing left or right, and once setupArrow has run it hands presses and
 * releases to KivMomentaryPress instead of the usual juce::Button handling. Until setupArrow is
 * called, mouse events go to juce::Button and the arrow points right. The arrow's colour follows
 * the toggle state.
 */
#include "ui/toolkit/KivArrowButton.h"

#include "ui/toolkit/KivMomentaryPress.h"

KivArrowButton::KivArrowButton() : juce::Button ({}) {}

void KivArrowButton::setupArrow (bool shouldPointLeft)
{
    pointsLeft = shouldPointLeft;
    momentary = true;
    setClickingTogglesState (true);
    onColour = juce::Colour (0xff1c1c1e);
    offColour = juce::Colour (0xff969696);
    setWantsKeyboardFocus (false);
}

juce::Colour KivArrowButton::getArrowColour() const
{
    // Contrasting by nothing would still round the colour by one step.
    return getToggleState() ? offColour.contrasting (0.3f) : offColour;
}

void KivArrowButton::mouseDown (const juce::MouseEvent& e)
{
    if (momentary)
        KivMomentaryPress::press (*this);
    else
        juce::Button::mouseDown (e);
}

void KivArrowButton::mouseUp (const juce::MouseEvent& e)
{
    if (momentary)
        KivMomentaryPress::release (*this);
    else
        juce::Button::mouseUp (e);
}

// The triangle is inset 5 px from each edge, with its apex at mid-height on the side it points to.
void KivArrowButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    juce::Path arrow;
    if (pointsLeft)
        arrow.addTriangle (5.0f, h * 0.5f, w - 5.0f, 5.0f, w - 5.0f, h - 5.0f);
    else
        arrow.addTriangle (w - 5.0f, h * 0.5f, 5.0f, 5.0f, 5.0f, h - 5.0f);
    g.setColour (getArrowColour());
    g.fillPath (arrow);
}
