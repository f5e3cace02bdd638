/*
 * A selectable chip for a filter list: the constructor shortens long text and sizes the chip from
 * the scale, a click flips the selection and notifies change listeners, and paint swaps the fill
 * and text colours while selected.
 */
#include "ui/browser/FilterComponent.h"

#include "ui/toolkit/KivFonts.h"

FilterComponent::FilterComponent (juce::String valueToUse, juce::String textToShow, float scale)
    : value (std::move (valueToUse)), text (std::move (textToShow)), font (makeFont (14.0f, false, defaultTypefaceName))
{
    // A 30-character text becomes "..." followed by its last 28 characters, trimmed.
    if (text.length() > longestText)
        text = "..." + text.getLastCharacters (longestText).trim();
    setScale (scale);
}

void FilterComponent::setScale (float scale)
{
    font.setHeight (19.0f * scale);
    // At scale 1 the font is 19 high and the chip is 32 high and 40 pixels wider than its text.
    setSize ((int) (40.0f * scale + font.getStringWidthFloat (text)), (int) (32.0f * scale));
    repaint();
}

void FilterComponent::mouseUp (const juce::MouseEvent&)
{
    selected = ! selected;
    repaint();
    sendChangeMessage();
}

void FilterComponent::paint (juce::Graphics& g)
{
    const auto labelColour = findColour (juce::Label::textColourId);
    g.fillAll (selected ? labelColour : juce::Colour (0x33aaaaaa));
    g.setColour (selected ? juce::Colour (0xff121212) : labelColour);
    g.setFont (font);
    g.drawText (text, getLocalBounds(), juce::Justification::centred, true);
}
