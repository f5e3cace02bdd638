/*
 * Implements the MPE panel's flat button. A latching button leaves mouse handling to juce::Button,
 * so each click flips its state. A momentary one bypasses the base handlers: it turns on at the
 * press and off at the release, notifying listeners and onClick each time. paintButton draws from
 * the toggle state alone.
 */
#include "ui/editor/KivMpeButtonComponent.h"

#include "ui/toolkit/KivFonts.h"

KivMpeButtonComponent::KivMpeButtonComponent (juce::String textToShow, bool isMomentary)
    : juce::Button (textToShow), momentary (isMomentary), text (std::move (textToShow))
{
    setButtonText (text);
    setClickingTogglesState (true);
    setWantsKeyboardFocus (false);
}

void KivMpeButtonComponent::mouseDown (const juce::MouseEvent& e)
{
    if (! momentary)
    {
        juce::Button::mouseDown (e);
        return;
    }

    pressed = true;
    // Notifying here runs onClick on the press itself. JUCE only acts when the state really
    // changes, so a callback that clears the state first makes the release below do nothing.
    setToggleState (true, juce::sendNotification);
}

void KivMpeButtonComponent::mouseUp (const juce::MouseEvent& e)
{
    if (! momentary)
    {
        juce::Button::mouseUp (e);
        return;
    }

    pressed = false;
    setToggleState (false, juce::sendNotification);
}

void KivMpeButtonComponent::paintButton (juce::Graphics& g, bool, bool)
{
    const bool on = getToggleState();
    g.setColour (juce::Colour (light).interpolatedWith (juce::Colour (dark), on ? 0.3f : 0.8f));
    g.fillRect (getLocalBounds());

    g.setColour (juce::Colour (on ? dark : light));
    g.setFont (makeFont (18.0f, false, defaultTypefaceName));
    g.drawFittedText (text, getLocalBounds(), juce::Justification::centred, 2);
}
