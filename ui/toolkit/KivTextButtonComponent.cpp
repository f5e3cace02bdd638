/*
 * Paints the text button and chooses how it handles presses. A latching button uses juce::Button's
 * click handling, which toggles its state. A momentary one skips Button's mouse handling and goes
 * through KivMomentaryPress on down and up.
 */
#include "ui/toolkit/KivTextButtonComponent.h"

#include "ui/toolkit/KivFonts.h"
#include "ui/toolkit/KivMomentaryPress.h"

KivTextButtonComponent::KivTextButtonComponent (juce::String textToShow, bool isMomentary)
    : juce::Button (textToShow), text (std::move (textToShow)), momentary (isMomentary)
{
    setClickingTogglesState (true);
    // Clicking the button leaves keyboard focus where it was.
    setWantsKeyboardFocus (false);
}

void KivTextButtonComponent::setText (const juce::String& newText)
{
    text = newText;
    // Keeps juce::Button's own text in step with the painted text.
    setButtonText (newText);
    repaint();
}

juce::Colour KivTextButtonComponent::getPlateColour() const
{
    // On, the plate is 30% of the way toward the dark onColour and stays light; off, it is 80%
    // toward it and looks dark.
    return offColour.interpolatedWith (onColour, getToggleState() ? 0.3f : 0.8f);
}

void KivTextButtonComponent::mouseDown (const juce::MouseEvent& e)
{
    if (momentary)
        KivMomentaryPress::press (*this);
    else
        juce::Button::mouseDown (e);
}

void KivTextButtonComponent::mouseUp (const juce::MouseEvent& e)
{
    if (momentary)
        KivMomentaryPress::release (*this);
    else
        juce::Button::mouseUp (e);
}

void KivTextButtonComponent::paintButton (juce::Graphics& g, bool, bool)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (getPlateColour());
    g.fillRoundedRectangle (bounds, 2.0f);

    g.setColour (getToggleState() ? onColour : offColour);
    g.setFont (makeFont (13.0f, false, defaultTypefaceName));
    g.drawText (text, getLocalBounds(), juce::Justification::centred, true);
}
