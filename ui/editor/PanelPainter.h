#pragma once

#include <juce_graphics/juce_graphics.h>

#include "ui/editor/PanelArtwork.h"
#include "ui/editor/PanelLayout.h"

/** Draws everything of the front panel that is not a control, in order, from the panel's layout:
    background, title, scales, frames, captions, symbols and the effect-knob decorations. Keeps
    no state; fonts are made anew on each call. */
struct PanelPainter
{
    static void paintPanel (juce::Graphics& g, const PanelLayout& layout, const juce::ColourGradient& background,
                            juce::Colour backgroundColour, juce::Colour tickColour);

    static juce::Font titleFont();
    static juce::Font captionFont();
    static juce::Font labelFont();
    static juce::Font sectionFont();
    static juce::Font scaleLabelFont();
    static juce::Font groupTitleFont();
    static juce::Font knobCaptionFont();

    static void drawSectionFrame (juce::Graphics& g, const PanelArtwork::Frame& frame);
    static void drawScale (juce::Graphics& g, float x, float y, float width, float height, const juce::String& topLabel,
                           const juce::String& middleLabel, const juce::String& bottomLabel);
    static void drawEnvelopeSymbol (juce::Graphics& g, float x, float y, bool inverted);
    static void drawGroupBracket (juce::Graphics& g, juce::Rectangle<int> firstKnob, juce::Rectangle<int> lastKnob,
                                  const juce::String& title, juce::Colour colour);
    static void drawKnobTicks (juce::Graphics& g, juce::Rectangle<int> knob, juce::Colour colour);
    static void drawKnobCaption (juce::Graphics& g, juce::Rectangle<int> knob, const juce::String& text, juce::Colour colour);
};
