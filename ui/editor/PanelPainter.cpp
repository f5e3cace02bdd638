/*
 * Paints everything of the front panel that is not a control, back to front: background, title
 * with stripes cut through it, then interleaved passes of scales, section frames, caption tables
 * and symbols, and last each knob group's bracket, ticks and caption. Geometry comes from
 * PanelArtwork and PanelDecorations for the given PanelLayout, and the code here only picks fonts
 * and colours before each batch. Later passes cover earlier ones, so reordering the passes changes
 * what sits on top.
 */
#include "ui/editor/PanelPainter.h"

#include "ui/editor/PanelDecorations.h"
#include "ui/toolkit/KivFonts.h"

namespace
{
// Works on its by-value copy, so the returned font is the stretched one; 0.8 draws glyphs at 80%
// of their normal width.
juce::Font scaled (juce::Font font, float horizontalScale)
{
    font.setHorizontalScale (horizontalScale);
    return font;
}

void stroke (juce::Graphics& g, const juce::Path& path, float thickness)
{
    g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

// Each caption brings its own box and justification. Font and colour are whatever the caller set
// last, and text too wide for its box is cut short with an ellipsis.
void drawCaptions (juce::Graphics& g, const std::vector<PanelArtwork::Caption>& captions)
{
    for (auto& caption : captions)
        g.drawText (caption.text, caption.box, caption.justification, true);
}

// drawScale and drawSectionFrame set their own font and colour, so after these helpers the
// caller's font and colour are gone.
void drawScales (juce::Graphics& g, const std::vector<PanelArtwork::ScalePlacement>& scales)
{
    for (auto& s : scales)
        PanelPainter::drawScale (g, s.x, s.y, s.width, s.height, s.top, s.middle, s.bottom);
}

void drawFrames (juce::Graphics& g, const std::vector<PanelArtwork::Frame>& frames)
{
    for (auto& frame : frames)
        PanelPainter::drawSectionFrame (g, frame);
}
} // namespace

// Each call builds a new font. The title is bold at 35 in its own typeface, widened to 130%; the
// caption, group-title and knob-caption fonts are narrowed to 80%.
juce::Font PanelPainter::titleFont() { return scaled (makeFont (35.0f, true, titleTypefaceName), 1.3f); }
juce::Font PanelPainter::captionFont() { return scaled (makeFont (10.4f, true, defaultTypefaceName), 0.8f); }
juce::Font PanelPainter::labelFont() { return makeFont (7.5f, true, defaultTypefaceName); }
juce::Font PanelPainter::sectionFont() { return makeFont (13.0f, true, defaultTypefaceName); }
juce::Font PanelPainter::scaleLabelFont() { return makeFont (6.6f, false, defaultTypefaceName); }
juce::Font PanelPainter::groupTitleFont() { return scaled (makeFont (10.6f, true, defaultTypefaceName), 0.8f); }
juce::Font PanelPainter::knobCaptionFont() { return scaled (makeFont (10.0f, true, defaultTypefaceName), 0.8f); }

void PanelPainter::paintPanel (juce::Graphics& g, const PanelLayout& layout, const juce::ColourGradient& background,
                               juce::Colour backgroundColour, juce::Colour tickColour)
{
    const juce::Colour text (PanelArtwork::textColour);

    // A gradient with no colours counts as none supplied, and the flat colour fills instead.
    if (background.getNumColours() > 0)
        g.setGradientFill (background);
    else
        g.setColour (backgroundColour);
    g.fillAll();

    g.setFont (titleFont());
    g.setColour (text);
    g.drawText (PanelArtwork::title, PanelArtwork::titleBox, juce::Justification::topLeft, true);
    // The stripes use the flat background colour and come after the title text, so they cut
    // through its glyphs.
    g.setColour (backgroundColour);
    for (auto& stripe : PanelArtwork::titleStripes())
        g.fillRect (stripe);

    const auto caption = captionFont();
    const auto label = labelFont();

    // Scales 1 to 6 and frame table 1 are drawn before any caption, so captions sit over them.
    drawScales (g, PanelArtwork::scales (1, 6, layout));
    drawFrames (g, PanelArtwork::frames (1, layout));

    // Font and colour are set again here because the scale and frame passes leave their own
    // behind.
    g.setFont (caption);
    g.setColour (text);
    drawCaptions (g, PanelArtwork::captions (1, layout));

    g.setColour (text);
    g.setFont (label);
    drawCaptions (g, PanelArtwork::captions (2, layout));

    // Symbol labels take the label font and text colour still set from caption table 2; path
    // symbols are stroked at the shared symbol thickness.
    for (auto& symbol : PanelArtwork::symbols (layout))
    {
        if (symbol.isLabel())
            g.drawText (symbol.text, symbol.box, juce::Justification::topLeft, true);
        else
            stroke (g, symbol.path, PanelDecorations::symbolThickness);
    }

    drawScales (g, PanelArtwork::scales (7, 10, layout));
    drawFrames (g, PanelArtwork::frames (2, layout));

    g.setFont (caption);
    // Caption table 6 goes with the keyboard shown and table 7 without it, never both; each table
    // takes its colour from colourOf under the shared caption font.
    for (int table : { 3, 4, 5, layout.keyboardVisible ? 6 : 7 })
    {
        g.setColour (PanelArtwork::colourOf (table));
        drawCaptions (g, PanelArtwork::captions (table, layout));
    }

    drawScales (g, PanelArtwork::scales (11, 12, layout));
    drawFrames (g, PanelArtwork::frames (3, layout));

    for (auto& group : PanelDecorations::knobGroups())
    {
        // front() and back() require every group to list at least one knob; a key the layout does
        // not place hands an empty rectangle to the decorations.
        drawGroupBracket (g, layout[group.knobs.front().first], layout[group.knobs.back().first], group.title, group.colour);
        for (auto& [id, knobCaption] : group.knobs)
        {
            drawKnobTicks (g, layout[id], tickColour);
            drawKnobCaption (g, layout[id], knobCaption, group.colour);
        }
    }
}

void PanelPainter::drawSectionFrame (juce::Graphics& g, const PanelArtwork::Frame& frame)
{
    const auto parts = PanelArtwork::partsOf (frame);
    g.setColour (frame.barColour);
    g.fillRect (parts.titleBar);
    // Title-only frames get no bottom bar. The side lines are drawn only when partsOf yields a
    // non-empty left line, and then both lines are drawn together.
    if (! frame.titleOnly)
        g.fillRect (parts.bottomBar);

    g.setColour (frame.titleColour);
    g.setFont (sectionFont());
    g.drawText (frame.title, parts.titleBar, juce::Justification::centred, true);

    if (! parts.leftLine.isEmpty())
    {
        g.setColour (juce::Colour (PanelArtwork::textColour));
        g.fillRect (parts.leftLine);
        g.fillRect (parts.rightLine);
    }
}

void PanelPainter::drawScale (juce::Graphics& g, float x, float y, float width, float height, const juce::String& topLabel,
                              const juce::String& middleLabel, const juce::String& bottomLabel)
{
    const auto geometry = PanelDecorations::scale (x, y, width, height, topLabel, middleLabel, bottomLabel);
    g.setFont (scaleLabelFont());
    g.setColour (juce::Colour (PanelDecorations::scaleMarkColour));
    for (auto& scaleLabel : geometry.labels)
        g.drawText (scaleLabel.text, scaleLabel.box, scaleLabel.justification, true);
    for (auto& line : geometry.lines)
    {
        g.setColour (line.colour);
        g.fillRect (line.line);
    }
}

void PanelPainter::drawEnvelopeSymbol (juce::Graphics& g, float x, float y, bool inverted)
{
    stroke (g, PanelDecorations::envelopeSymbol (x, y, inverted), PanelDecorations::symbolThickness);
}

void PanelPainter::drawGroupBracket (juce::Graphics& g, juce::Rectangle<int> firstKnob, juce::Rectangle<int> lastKnob,
                                     const juce::String& title, juce::Colour colour)
{
    const auto bracket = PanelDecorations::groupBracket (firstKnob, lastKnob);
    g.setColour (colour);
    stroke (g, bracket.path, PanelDecorations::bracketThickness);
    g.setFont (groupTitleFont());
    g.drawFittedText (title, bracket.titleBox, juce::Justification::centred, 2, 0.0f);
}

void PanelPainter::drawKnobTicks (juce::Graphics& g, juce::Rectangle<int> knob, juce::Colour colour)
{
    g.setColour (colour);
    for (auto& tick : PanelDecorations::knobTicks (knob))
        g.drawLine (tick.line, tick.thickness);
}

void PanelPainter::drawKnobCaption (juce::Graphics& g, juce::Rectangle<int> knob, const juce::String& text, juce::Colour colour)
{
    g.setColour (colour);
    g.setFont (knobCaptionFont());
    g.drawFittedText (text, PanelDecorations::knobCaptionBox (knob), juce::Justification::centred, 2, 0.0f);
}
