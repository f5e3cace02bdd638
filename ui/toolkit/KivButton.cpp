/*
 * Implements a text button that either uses the normal Button clicking or, when momentary, hands
 * presses and releases to KivMomentaryPress. The plate and text colours are both taken from
 * onColour and offColour according to the toggle state.
 */
#include "ui/toolkit/KivButton.h"

#include "ui/toolkit/KivFonts.h"
#include "ui/toolkit/KivMomentaryPress.h"

KivButton::KivButton (juce::String textToShow, bool isMomentary)
    : juce::Button ({}), momentary (isMomentary), text (std::move (textToShow))
{
    setButtonText (text);
    setClickingTogglesState (true);
    setWantsKeyboardFocus (false);
}

void KivButton::setOnColour (juce::Colour colour)
{
    onColour = colour;
    repaint();
}

void KivButton::mouseDown (const juce::MouseEvent& e)
{
    if (momentary)
        KivMomentaryPress::press (*this);
    else
        juce::Button::mouseDown (e);
}

void KivButton::mouseUp (const juce::MouseEvent& e)
{
    if (momentary)
        KivMomentaryPress::release (*this);
    else
        juce::Button::mouseUp (e);
}

void KivButton::paintButton (juce::Graphics& g, bool, bool)
{
    const bool on = getToggleState();
    // With the default colours (off 0xa0, on 0x1c per channel), an on plate is about 120 behind
    // dark text and an off plate about 54 behind light text.
    g.setColour (offColour.interpolatedWith (onColour, on ? 0.3f : 0.8f));
    g.fillRect (getLocalBounds());

    g.setColour (on ? onColour : offColour);
    g.setFont (makeFont (textHeight, false, defaultTypefaceName));
    g.drawFittedText (text, getLocalBounds(), juce::Justification::centred, 2);
}
