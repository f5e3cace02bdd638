/*
 * Draws the MPE keyboard's keys itself. Each key is a rounded rectangle filled with a slightly
 * darkened black-note colour and outlined in the label colour at partial alpha. White and black
 * keys therefore differ only in size and position, and only C keys carry a note name.
 */
#include "ui/toolkit/KivMpeKeyboardComponent.h"

#include "ui/toolkit/KivWidgetMaths.h"

KivMpeKeyboardComponent::KivMpeKeyboardComponent (juce::MPEInstrument& instrumentToPlay, Orientation orientationToUse)
    : juce::MPEKeyboardComponent (instrumentToPlay, orientationToUse)
{
}

juce::Colour KivMpeKeyboardComponent::keyColour() const
{
    return KivWidgetMaths::scaled (findColour (blackNoteColourId), 0.98039216f);
}

juce::Colour KivMpeKeyboardComponent::outlineColour() const
{
    return findColour (textLabelColourId).withAlpha ((juce::uint8) 0x99);
}

void KivMpeKeyboardComponent::drawWhiteKey (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area)
{
    // Shifting the key 4 pixels up and growing it by 3 hides the top rounding above the key area
    // and leaves the bottom 1 pixel short.
    const juce::Rectangle<float> r (area.getX(), area.getY() - 4.0f, area.getWidth(), area.getHeight() + 3.0f);
    g.setColour (keyColour());
    g.fillRoundedRectangle (r, 4.0f);
    g.setColour (outlineColour());
    g.drawRoundedRectangle (r, 4.0f, 1.0f);

    // Only notes divisible by 12 are C: 60 is labelled, 61 returns here.
    if (midiNoteNumber % 12 != 0)
        return;

    // The label is 90% of the key width high, capped at 12 pixels, and narrowed horizontally to
    // 80%.
    juce::Font font (juce::Font::getDefaultSansSerifFontName(), juce::jmin (0.9f * getKeyWidth(), 12.0f), juce::Font::plain);
    g.setFont (font.withHorizontalScale (0.8f));
    const auto text = juce::MidiMessage::getMidiNoteName (midiNoteNumber, true, true, getOctaveForMiddleC());
    const juce::Rectangle<float> textArea (area.getX() + 1.0f, area.getY(), juce::jmax (0.0f, area.getWidth() - 1.0f),
                                           juce::jmax (0.0f, area.getHeight() - 2.0f));
    g.drawText (text, textArea, juce::Justification::centredBottom, false);
}

void KivMpeKeyboardComponent::drawBlackKey (int, juce::Graphics& g, juce::Rectangle<float> area)
{
    // withY keeps the height, so the black key moves down by a sixth of its height rather than
    // shrinking.
    const auto r = area.withY (area.getY() + area.getHeight() / 6.0f);
    g.setColour (keyColour());
    g.fillRoundedRectangle (r, 4.0f);
    g.setColour (outlineColour());
    g.drawRoundedRectangle (r, 4.0f, 1.0f);
}
