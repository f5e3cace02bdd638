#pragma once

#include <vector>

#include <juce_graphics/juce_graphics.h>

/** Geometry of the panel's repeated decorations: fader scales, envelope symbols, the brackets over
    the effect knob groups, knob ticks and knob captions. Pure functions: PanelPainter draws what they
    compute, and tests read the same numbers. */
struct PanelDecorations
{
    static constexpr juce::uint32 scaleLineColour = 0xff444444;
    static constexpr juce::uint32 scaleMarkColour = 0xff777777;
    static constexpr float symbolThickness = 1.6f;
    static constexpr float bracketThickness = 1.5f;

    static constexpr juce::uint32 tickColour = 0xff888888;

    struct ScaleLine
    {
        juce::Rectangle<float> line; // empty width when the scale has none
        juce::Colour colour;
    };

    struct ScaleLabel
    {
        juce::String text;
        juce::Rectangle<int> box;
        juce::Justification justification;
    };

    struct Scale
    {
        std::vector<ScaleLine> lines;
        std::vector<ScaleLabel> labels;
    };

    /** Eleven lines every tenth of the height, every fifth brighter and labelled at both ends. */
    static Scale scale (float x, float y, float width, float height, const juce::String& topLabel,
                        const juce::String& middleLabel, const juce::String& bottomLabel);

    /** Attack peak, decay to sustain, sustain, release; mirrored about y when inverted. */
    static juce::Path envelopeSymbol (float x, float y, bool inverted);

    struct Bracket
    {
        juce::Path path;
        juce::Rectangle<int> titleBox;
    };

    /** The bracket over a knob group with a 50-unit gap in its top line for the title. */
    static Bracket groupBracket (juce::Rectangle<int> firstKnob, juce::Rectangle<int> lastKnob);

    struct Tick
    {
        juce::Line<float> line;
        float thickness;
    };

    /** Eleven ticks from -150 to +150 degrees around a knob; -90, 0 and +90 degrees are thicker. */
    static std::vector<Tick> knobTicks (juce::Rectangle<int> knob);

    static juce::Rectangle<int> knobCaptionBox (juce::Rectangle<int> knob);

    /** An effect knob group: title, colour, and the knobs' parameter IDs with their captions. */
    struct KnobGroup
    {
        juce::String title;
        juce::Colour colour;
        std::vector<std::pair<juce::String, juce::String>> knobs; // parameter ID, caption
    };
    static const std::vector<KnobGroup>& knobGroups();
};
