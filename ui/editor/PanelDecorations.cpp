/*
 * Computes the geometry of the panel decorations as plain values: scale lines and labels, stroked
 * paths for the envelope symbol and the knob-group brackets, knob tick lines and caption boxes. It
 * also holds the table of effect knob groups. Every function reads only its arguments, except
 * knobGroups, which builds its table once and returns a reference to it.
 */
#include "ui/editor/PanelDecorations.h"

#include <cmath>

#include "processor/ParameterIds.h"

namespace ids = ParameterIds;

PanelDecorations::Scale PanelDecorations::scale (float x, float y, float width, float height, const juce::String& topLabel,
                                                 const juce::String& middleLabel, const juce::String& bottomLabel)
{
    Scale result;
    const float step = height * 0.1f;
    for (int i = 0; i <= 10; ++i)
    {
        auto colour = juce::Colour (scaleLineColour);
        const float offset = (float) i * step;
        if (i % 5 == 0)
        {
            colour = juce::Colour (scaleMarkColour);
            const auto& text = i == 0 ? topLabel : (i == 5 ? middleLabel : bottomLabel);
            const int ty = (int) (y - 9.0f + offset);
            result.labels.push_back ({ text, { (int) x, ty, 10, 10 }, juce::Justification::centredLeft });
            result.labels.push_back ({ text, { (int) (x + width - 10.0f), ty, 10, 10 }, juce::Justification::centredRight });
        }
        // Only a positive width adds lines; the labels are added either way.
        if (x + width > x)
            result.lines.push_back ({ { x, (float) (int) (y + offset), width, 1.0f }, colour });
    }
    return result;
}

juce::Path PanelDecorations::envelopeSymbol (float x, float y, bool inverted)
{
    const float s = inverted ? -1.0f : 1.0f;
    juce::Path path;
    path.startNewSubPath (x, y);
    path.lineTo (x + 3.0f, y - 6.0f * s);
    path.lineTo (x + 6.0f, y - 3.0f * s);
    path.lineTo (x + 13.0f, y - 3.0f * s);
    path.lineTo (x + 15.0f, y);
    return path;
}

PanelDecorations::Bracket PanelDecorations::groupBracket (juce::Rectangle<int> firstKnob, juce::Rectangle<int> lastKnob)
{
    // The centres use integer halving of the knob width. yb sits 14 units above the first knob's
    // top, and the top line sits 4 units above that.
    const float cxL = (float) (firstKnob.getX() + firstKnob.getWidth() / 2);
    const float cxR = (float) (lastKnob.getX() + lastKnob.getWidth() / 2);
    const float yb = (float) (firstKnob.getY() - 14);
    const float yt = yb - 4.0f;
    const float half = (cxR - cxL) * 0.5f;

    Bracket bracket;
    bracket.path.startNewSubPath (cxL, yb);
    bracket.path.lineTo (cxL, yt);
    // The top line breaks 25 units either side of its midpoint. For example, centres 617 and 691
    // give half = 37, so the left segment ends at 629 and the right one starts at 679.
    bracket.path.lineTo (cxL + half - 25.0f, yt);
    bracket.path.startNewSubPath (cxL + half + 25.0f, yt);
    bracket.path.lineTo (cxR, yt);
    bracket.path.lineTo (cxR, yb);
    // The title box spans the two centres and is 40 high, centred on the top line.
    bracket.titleBox = { (int) cxL, (int) yt - 20, (int) cxR - (int) cxL, 40 };
    return bracket;
}

std::vector<PanelDecorations::Tick> PanelDecorations::knobTicks (juce::Rectangle<int> knob)
{
    std::vector<Tick> ticks;
    const float r = (float) knob.getWidth() * 0.5f;
    const float cx = (float) (knob.getX() + knob.getWidth() / 2);
    const float cy = (float) (knob.getY() + knob.getWidth() / 2);
    for (int i = 0; i <= 10; ++i)
    {
        // The angles are in radians and go up in 30-degree steps. Ticks 2, 5 and 8 fall at -90, 0
        // and +90 degrees, and (i + 1) % 3 gives them thickness 2.
        const float a = -2.6166668f + (float) i * 0.52333337f;
        const float s = std::sin (a) * r;
        // c is |cos a| times r, and sign restores its direction. Each tick therefore runs from 0.3
        // of the radius out to the rim, at angle a measured clockwise from straight up. The
        // centre's y also uses the knob's width.
        const float c = std::sqrt (std::max (0.0f, r * r - s * s));
        // Past a quarter turn either way the tick points below the centre.
        const float sign = (a >= 1.57f || a <= -1.57f) ? 1.0f : -1.0f;
        ticks.push_back ({ { cx + 0.3f * s, cy + sign * 0.3f * c, cx + s, cy + sign * c }, (i + 1) % 3 == 0 ? 2.0f : 1.0f });
    }
    return ticks;
}

juce::Rectangle<int> PanelDecorations::knobCaptionBox (juce::Rectangle<int> knob)
{
    // A 100-wide box centred on the knob, with its top 16 above the knob. For example, a knob at x
    // 601 with width 32 gives a left edge of 567.
    return { (int) ((float) knob.getX() - 50.0f + (float) knob.getWidth() * 0.5f), knob.getY() - 16, 100, 20 };
}

const std::vector<PanelDecorations::KnobGroup>& PanelDecorations::knobGroups()
{
    static const std::vector<KnobGroup> groups{
        { "UNISON", juce::Colour (0xff888855), { { ids::unisonovoices, "VOICES" }, { ids::unisonodetune, "DET" }, { ids::unsionospread, "WIDTH" } } },
        { "DELAY", juce::Colour (0xff888888), { { ids::delayDryWet, "WET" }, { ids::delayTime, "TIME" }, { ids::delaySpread, "SPREAD" }, { ids::delayTone, "TONE" }, { ids::delayFeedback, "FDB" } } },
        { "REVERB", juce::Colour (0xff888888), { { ids::reverbDryWet, "WET" }, { ids::reverbSize, "SIZE" }, { ids::reverbDelay, "DELAY" }, { ids::reverbTone, "TONE" } } },
    };
    return groups;
}
