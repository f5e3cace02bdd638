#pragma once

#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "ui/editor/PanelLayout.h"

/** Everything the panel paints that is not a control, as data derived from a layout: title stripes,
    section frames, caption and label tables, symbol strokes, fader scales and the background
    gradient. The panel's paint iterates these in order; tests read the same texts and boxes. */
struct PanelArtwork
{
    static constexpr juce::uint32 textColour = 0xffaaaaaa;
    static constexpr juce::uint32 mpeCaptionColour = 0x99aaaaaa;
    static constexpr juce::uint32 backgroundColour = 0xff1a1a1b;
    static inline const juce::String title{ "Kiv-Lumora" };
    // Top at 0, not -5: the shipped title face rises about 3 units above a box at -5, and the panel's
    // edge cut its letters off.
    static inline const juce::Rectangle<float> titleBox{ 18.0f, 0.0f, 380.0f, 30.0f };

    enum class TextStyle
    {
        caption,
        label
    };

    struct Caption
    {
        juce::String text;
        juce::Rectangle<float> box;
        juce::Justification justification;
    };

    /** Caption tables 1 to 7 (2 holds the stepped-switch position labels; the labels that go with
        the symbols are part of symbols()). Table 6 is empty with the keyboard hidden, 7 with it shown. */
    static std::vector<Caption> captions (int table, const PanelLayout& layout);
    static TextStyle styleOf (int table) { return table == 2 ? TextStyle::label : TextStyle::caption; }
    static juce::Colour colourOf (int table) { return juce::Colour (table == 4 ? mpeCaptionColour : textColour); }

    /** One stroked path or one label of the symbol set between the captions, in drawing order. */
    struct Symbol
    {
        juce::Path path;
        juce::String text;
        juce::Rectangle<float> box;
        bool isLabel() const { return text.isNotEmpty(); }
    };
    static std::vector<Symbol> symbols (const PanelLayout& layout);

    struct Frame
    {
        juce::String title;
        juce::Rectangle<float> bounds;
        juce::Colour barColour;
        juce::Colour titleColour;
        bool titleOnly;
    };

    /** Frames of row 1 (DCO to CHORUS), row 2 (LFO to ARPEGGIATOR) and row 3 (MASTER). */
    static std::vector<Frame> frames (int row, const PanelLayout& layout);

    /** What one frame fills: title bar, bottom bar and side lines (empty when not drawn). */
    struct FrameParts
    {
        juce::Rectangle<float> titleBar;
        juce::Rectangle<float> bottomBar;
        juce::Rectangle<float> leftLine;
        juce::Rectangle<float> rightLine;
    };
    static FrameParts partsOf (const Frame& frame);

    /** Background-coloured stripes through the lower part of the title. */
    static std::vector<juce::Rectangle<float>> titleStripes();

    struct ScalePlacement
    {
        float x, y, width, height;
        juce::String top, middle, bottom;
    };
    /** Scales behind the fader groups: rows 1-6 first row, 7-10 second row, 11-12 MASTER. */
    static std::vector<ScalePlacement> scales (int firstRow, int lastRow, const PanelLayout& layout);

    static juce::Colour gradientMiddle (juce::Colour c);
    static juce::ColourGradient backgroundGradient (int width, int height, juce::Colour c);
};
