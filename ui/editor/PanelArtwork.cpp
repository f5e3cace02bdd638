/*
 * Produces the front panel's static artwork as plain data: caption boxes, switch legends, drawn
 * symbols, section frames, fader scales, title stripes and the background gradient. Most positions
 * are taken from control rectangles looked up in a PanelLayout by parameter ID, so they move with
 * the controls when the arrangement changes; the rest are fixed design-space coordinates. Captions
 * come in numbered tables 1 to 7, frames in rows 1 to 3, and scales as a 1-based row range, all
 * chosen by the caller. Tables 6 and 7 and the MASTER frame depend on layout.keyboardVisible.
 */
#include "ui/editor/PanelArtwork.h"

#include "processor/ParameterIds.h"
#include "ui/editor/PanelDecorations.h"

namespace ids = ParameterIds;

namespace
{
using Caption = PanelArtwork::Caption;
const auto bottomCentred = juce::Justification::centredBottom;
const auto topLeft = juce::Justification::topLeft;

// Converts whole design units into the float rectangles that Caption and Symbol hold.
juce::Rectangle<float> box (int x, int y, int w, int h)
{
    return { (float) x, (float) y, (float) w, (float) h };
}

// The usual fader caption: 48 wide from the fader's left edge, two units over its top.
Caption above (const PanelLayout& L, const juce::String& id, const char* text, int rise = 18)
{
    const auto r = L[id];
    return { text, box (r.getX(), r.getY() - rise, 48, 20), bottomCentred };
}

std::vector<Caption> firstRowCaptions (const PanelLayout& L)
{
    // Both chorus captions share the ADSR release fader's caption row and sit 3 units left of
    // their switches.
    const int chorusY = L[ids::adsrrelease].getY() - 18;
    return {
        above (L, ids::filtercutoff, "FREQ"),
        above (L, ids::filterresonance, "RES"),
        above (L, ids::filterenvelopevalue, "ENV"),
        above (L, ids::filtermodulationvalue, "MOD"),
        above (L, ids::filterkeyboardvalue, "KEYB"),
        above (L, ids::hpfvalue, "FILTER"),
        above (L, ids::dcosuboscvolume, "SUB OSC"),
        above (L, ids::dconoisevolume, "NOISE"),
        above (L, ids::dcolfovalue, "LFO"),
        above (L, ids::dcopwmvalue, "PW"),
        { "I", box (L[ids::chorus1enable].getX() - 3, chorusY, 48, 20), bottomCentred },
        { "II", box (L[ids::chorus2enable].getX() - 3, chorusY, 48, 20), bottomCentred },
    };
}

std::vector<Caption> switchLabels (const PanelLayout& L)
{
    std::vector<Caption> labels;
    auto three = [&labels] (int x, int y, int width, std::initializer_list<const char*> texts,
                            juce::Justification just, int middleWidth = -1)
    {
        // Each text lands 16 units below the previous one, starting 2 above y; e.g. y = 100 puts
        // the boxes at 98, 114 and 130. Only the second text takes middleWidth, and only when it
        // is positive.
        int i = 0;
        for (auto* text : texts)
        {
            const int w = (i == 1 && middleWidth > 0) ? middleWidth : width;
            labels.push_back ({ text, box (x, y - 2 + 16 * i, w, 10), just });
            ++i;
        }
    };
    // The LFO, portamento and octave legends use fixed x positions, while the arpeggiator legends
    // sit 20 units left of their switch's right edge; the octave legend is right-justified.
    three (353, L[ids::lfotriggermode].getY(), 25, { "KEY", "FREE", "SYNC" }, topLeft);
    three (L[ids::arprange].getRight() - 20, L[ids::arprange].getY(), 25, { "3", "2", "1" }, topLeft);
    three (L[ids::arpmode].getRight() - 20, L[ids::arpmode].getY(), 30, { "UP", "UP&D", "DOWN" }, topLeft);
    three (475, L[ids::portamentomode].getY(), 25, { "II", "I", "OFF" }, topLeft, 27);
    three (180, L[ids::octavetranspose].getY(), 20, { "+1", "0", "-1" }, juce::Justification::topRight);
    return labels;
}

std::vector<Caption> secondRowCaptions (const PanelLayout& L)
{
    const auto tune = L[ids::masterfinetune];
    const auto lfoDelay = L[ids::lfodelaytime];
    const auto tempoY = L[ids::arprate].getY();
    const auto on = L[ids::arpenabled];
    const auto sync = L[ids::arpsyncenabled];
    // Two-line captions pair a rise-28 box with a rise-18 box, 10 units apart; the boxes beside
    // the tune and LFO delay faders are offset from those faders' rectangles.
    return {
        above (L, ids::volume, "LEVEL"),
        above (L, ids::masterfinetune, "TUNE"),
        above (L, ids::adsrattack, "A"),
        above (L, ids::adsrdecay, "D"),
        above (L, ids::adsrsustain, "S"),
        above (L, ids::adsrrelease, "R"),
        above (L, ids::lforate, "RATE"),
        above (L, ids::lfodelaytime, "DELAY", 28),
        above (L, ids::lfodelaytime, "TIME"),
        { "OCTAVE", box (tune.getX() + 55, tune.getY() - 28, 58, 20), bottomCentred },
        { "TRANSPOSE", box (tune.getX() + 55, tune.getY() - 18, 58, 20), bottomCentred },
        { "TRIG", box (lfoDelay.getX() + 45, lfoDelay.getY() - 28, 58, 20), bottomCentred },
        { "MODE", box (lfoDelay.getX() + 45, lfoDelay.getY() - 18, 58, 20), bottomCentred },
        { "SHAPE", box (lfoDelay.getX() + 100, lfoDelay.getY() - 28, 58, 20), bottomCentred },
        { "MAN TRIG", box (lfoDelay.getX() + 100, lfoDelay.getY() - 18, 58, 20), bottomCentred },
        { "ON", box (on.getX(), tempoY - 28, sync.getWidth(), 20), bottomCentred },
        { "OFF", box (on.getX(), tempoY - 18, sync.getWidth(), 20), bottomCentred },
        { "SYNC", box (sync.getX(), tempoY - 18, sync.getWidth(), 20), bottomCentred },
        { "MODE", box (L[ids::arpmode].getX() - 17, tempoY - 18, 58, 20), bottomCentred },
        { "RANGE", box (L[ids::arprange].getX() - 17, tempoY - 18, 58, 20), bottomCentred },
    };
}

std::vector<Caption> mpeCaptions (const PanelLayout& L)
{
    const int y = L[ids::controlbenderfilter].getY() - 30;
    const auto centredTop = juce::Justification::centredTop;
    // Each box is 68 wide, starts 10 left of its control and lies 30 above the bender-filter
    // control's top, top-centred.
    return {
        { "MPE1/AT", box (L[ids::controlbenderfilter].getX() - 10, y, 68, 20), centredTop },
        { "MPE2/AT", box (L[ids::controlvelocityvolume].getX() - 10, y, 68, 20), centredTop },
        { "MPE2/AT", box (L[ids::controlMwLfoDco].getX() - 10, y, 68, 20), centredTop },
    };
}

std::vector<Caption> controlCaptions (const PanelLayout& L)
{
    // This gives the upper line of a two-line caption: 68 wide, 10 units left and 28 above the
    // control, matching the lower line that above() gives at rise 18.
    auto wide = [&L] (const juce::String& id, const char* text)
    {
        const auto r = L[id];
        return Caption{ text, box (r.getX() - 10, r.getY() - 28, 68, 20), bottomCentred };
    };
    return {
        above (L, ids::portamentointensity, "TIME"),
        above (L, ids::controlbenderdco, "PW", 28),
        above (L, ids::controlbenderdco, "DCO"),
        wide (ids::controlbenderfilter, "PW"),
        above (L, ids::controlbenderfilter, "FILTER"),
        wide (ids::controlvelocityvolume, "VEL"),
        above (L, ids::controlvelocityvolume, "VOLUME"),
        wide (ids::controlMwLfoDco, "MW"),
        above (L, ids::controlMwLfoDco, "LFO DCO"),
        above (L, ids::controlvelocityenvelope, "VEL", 28),
        above (L, ids::controlvelocityenvelope, "ENV"),
        above (L, ids::arprate, "TEMPO"),
    };
}

std::vector<Caption> comboCaptionsAbove (const PanelLayout& L)
{
    const int y = L[ids::portamentointensity].getY();
    std::vector<Caption> result;
    const std::pair<int, std::pair<const char*, const char*>> boxes[]{
        { 16, { "KEY", "TRANS" } }, { 60, { "MAX", "POLY" } }, { 104, { "VOICE", "MODE" } }
    };
    for (auto& [x, texts] : boxes)
    {
        result.push_back ({ texts.first, box (x, y + 41, 58, 20), bottomCentred });
        result.push_back ({ texts.second, box (x, y + 51, 58, 20), bottomCentred });
    }
    return result;
}

std::vector<Caption> comboCaptionsBeside (const PanelLayout& L)
{
    std::vector<Caption> result;
    const std::pair<const juce::String*, std::pair<const char*, const char*>> boxes[]{
        { &ids::keytranspose, { "KEY", "TRANS" } }, { &ids::maxpoly, { "MAX", "POLY" } }, { &ids::voicemode, { "VOICE", "MODE" } }
    };
    for (auto& [id, texts] : boxes)
    {
        // The two right-justified lines fit in a 32-wide box ending 4 units left of the combo,
        // from 4 above to 5 below its top.
        const auto r = L[*id];
        result.push_back ({ texts.first, box (r.getX() - 36, r.getY() - 4, 32, 20), juce::Justification::centredRight });
        result.push_back ({ texts.second, box (r.getX() - 36, r.getY() + 5, 32, 20), juce::Justification::centredRight });
    }
    return result;
}

juce::Path polyline (std::initializer_list<juce::Point<float>> points)
{
    juce::Path path;
    bool first = true;
    // The first point opens the sub-path and each later point extends it; an empty list gives an
    // empty path.
    for (auto p : points)
    {
        if (first)
            path.startNewSubPath (p);
        else
            path.lineTo (p);
        first = false;
    }
    return path;
}
} // namespace

std::vector<PanelArtwork::Caption> PanelArtwork::captions (int table, const PanelLayout& layout)
{
    // Table numbers outside 1..7 give no captions. Tables 6 and 7 never both return entries,
    // because the combo captions go above the combos with the keyboard shown and beside them
    // without it.
    switch (table)
    {
        case 1: return firstRowCaptions (layout);
        case 2: return switchLabels (layout);
        case 3: return secondRowCaptions (layout);
        case 4: return mpeCaptions (layout);
        case 5: return controlCaptions (layout);
        case 6: return layout.keyboardVisible ? comboCaptionsAbove (layout) : std::vector<Caption>{};
        case 7: return layout.keyboardVisible ? std::vector<Caption>{} : comboCaptionsBeside (layout);
        default: return {};
    }
}

std::vector<PanelArtwork::Symbol> PanelArtwork::symbols (const PanelLayout& L)
{
    using P = juce::Point<float>;
    const auto pwm = L[ids::dcopwmmode].toFloat();
    const auto vca = L[ids::vcamode].toFloat();
    const float sx = pwm.getX(), sy = pwm.getY();
    const float fx = L[ids::filterenvelopemode].toFloat().getX();
    const float vx = vca.getX(), vy = vca.getY();
    // The label anchors are cut to whole units before being turned back into floats, unlike the
    // stroked shapes, which use the exact switch position.
    const int px = (int) (sx + 19.0f), py = (int) sy;

    auto stroke = [] (juce::Path path)
    { return Symbol{ std::move (path), {}, {} }; };
    auto label = [] (const char* text, float x, float y, float w, float h)
    { return Symbol{ {}, text, { x, y, w, h } }; };

    // Two polylines share one path: a bracket from x 98 to 195 along y 81, with a stem at x 139
    // running down to y 123.
    juce::Path connectors = polyline ({ P (98, 88), P (98, 81), P (195, 81), P (195, 88) });
    connectors.addPath (polyline ({ P (139, 81), P (139, 123) }));

    return {
        stroke (polyline ({ P (sx + 19, sy - 2), P (sx + 24, sy - 7), P (sx + 29, sy - 2), P (sx + 34, sy - 7) })),
        stroke (PanelDecorations::envelopeSymbol (sx + 19, sy + 38, false)),
        label ("LFO", (float) px, (float) py, 20, 10),
        label ("MAN", (float) px, (float) py + 17, 20, 10),
        label ("ENV", (float) px, (float) py + 40, 20, 10),
        stroke (PanelDecorations::envelopeSymbol (fx + 19, vy, false)),
        stroke (PanelDecorations::envelopeSymbol (fx + 19, vy + 38, true)),
        stroke (connectors),
        stroke (polyline ({ P (263, 88), P (263, 81), P (312, 81), P (312, 88) })),
        stroke (polyline ({ P (585, 123), P (585, 81), P (652, 81), P (652, 88) })),
        stroke (polyline ({ P (188, 108), P (188, 101), P (192, 101), P (192, 108), P (202, 108), P (202, 101) })),
        stroke (polyline ({ P (222, 108), P (236, 101), P (236, 108) })),
        stroke (polyline ({ P (256, 108), P (256, 101), P (263, 101), P (263, 108), P (270, 108), P (270, 101) })),
        label ("SUB", 255, 113, 20, 10),
        stroke (PanelDecorations::envelopeSymbol (vx + 19, vy - 2, false)),
        stroke (polyline ({ P (vx + 19, vy + 38), P (vx + 22, vy + 38), P (vx + 22, vy + 31), P (vx + 32, vy + 31),
                            P (vx + 32, vy + 38), P (vx + 35, vy + 38) })),
        label ("ENV", vx + 19, vy, 25, 10),
        label ("GATE", vx + 19, vy + 40, 25, 10),
    };
}

std::vector<PanelArtwork::Frame> PanelArtwork::frames (int row, const PanelLayout& L)
{
    // Every frame is the fader height plus 62 tall, and row 2 starts 58 above the LFO rate fader.
    const float H = (float) (L[ids::dcolfovalue].getHeight() + 62);
    const float y2 = (float) (L[ids::lforate].getY() - 58);
    const juce::Colour text (textColour);
    const juce::Colour red (0xff631f1f), orange (0xff92341b), blue (0xff0d417b);
    switch (row)
    {
        case 1:
            // The frames in a row abut: 16 + 378 = 394 starts HPF, then 464, 781, 840 and 1049,
            // and 1049 + 133 ends at 1182, the same right edge that row 2 reaches (835 + 347).
            return { { "DCO", { 16, 45, 378, H }, red, text, false },
                     { "HPF", { 394, 45, 70, H }, red, text, false },
                     { "VCF", { 464, 45, 317, H }, red, text, false },
                     { "VCA", { 781, 45, 59, H }, red, text, false },
                     { "ADSR", { 840, 45, 209, H }, red, text, false },
                     { "CHORUS", { 1049, 45, 133, H }, red, text, false } };
        case 2:
            return { { "LFO", { 222, y2, 223, H }, red, text, false },
                     { "PORTAMENTO", { 445, y2, 132, H }, orange, text, false },
                     { "CONTROL", { 577, y2, 258, H }, blue, text, false },
                     { "ARPEGGIATOR", { 835, y2, 347, H }, blue, text, false } };
        case 3:
        {
            // With the keyboard shown, MASTER moves down by the fader height plus 98 and keeps
            // only its title bar; otherwise it sits in row 2 beside LFO (16 + 206 = 222).
            const float y = L.keyboardVisible ? y2 + (float) L[ids::dcolfovalue].getHeight() + 98.0f : y2;
            return { { "MASTER", { 16, y, 206, H }, juce::Colour (0xffafaf9b), juce::Colour (0xff212121), L.keyboardVisible } };
        }
        default: return {};
    }
}

PanelArtwork::FrameParts PanelArtwork::partsOf (const Frame& f)
{
    FrameParts parts;
    const auto b = f.bounds;
    // The title bar is 20 high and inset 1 unit on each side; a title-only frame gets nothing
    // else.
    parts.titleBar = { b.getX() + 1.0f, b.getY(), b.getWidth() - 2.0f, 20.0f };
    if (! f.titleOnly)
    {
        parts.bottomBar = { b.getX() + 1.0f, b.getY() + b.getHeight() - 5.0f, b.getWidth() - 2.0f, 5.0f };
        const float top = b.getY() + 22.0f;
        const float bottom = b.getY() + b.getHeight() - 7.0f;
        // The side lines run from 22 below the top to 7 above the bottom, so a frame shorter than
        // 29 units gets no side lines.
        if (top < bottom)
        {
            // Where one frame ends at the next one's x the two share this line.
            parts.leftLine = { (float) (int) b.getX(), top, 1.0f, bottom - top };
            parts.rightLine = { (float) ((int) b.getX() + (int) b.getWidth()), top, 1.0f, bottom - top };
        }
    }
    return parts;
}

std::vector<juce::Rectangle<float>> PanelArtwork::titleStripes()
{
    std::vector<juce::Rectangle<float>> stripes;
    // Stripes begin at y 4 and both widen and spread downward: height is a tenth of y, and the
    // step grows with y²; e.g. 4 gives a 0.4-high stripe and the next stripe starts at 5.72. No
    // stripe starts at or below 40.
    for (float y = 4.0f; y < 40.0f; y = y + 1.6f + 0.0075f * y * y)
        stripes.push_back ({ 0.0f, y, 380.0f, y * 0.1f });
    return stripes;
}

std::vector<PanelArtwork::ScalePlacement> PanelArtwork::scales (int firstRow, int lastRow, const PanelLayout& L)
{
    // The rows share a scale length of the fader height minus 30, and each scale starts 12 below
    // its row's fader top.
    const float length = (float) (L[ids::dcolfovalue].getHeight() - 30);
    const float row1 = (float) (L[ids::dcolfovalue].getY() + 12);
    const float row2 = (float) (L[ids::lforate].getY() + 12);
    const float master = (float) (L[ids::volume].getY() + 12);
    // Entries 1–6 are row 1, 7–10 row 2 and 11–12 the master faders; the last entry carries the
    // octave legends instead of 10/5/0.
    const std::vector<ScalePlacement> all{
        { 850, row1, 190, length, "10", "5", "0" },
        { 629, row1, 142, length, "10", "5", "0" },
        { 475, row1, 96, length, "10", "5", "0" },
        { 404, row1, 50, length, "10", "5", "0" },
        { 286, row1, 97, length, "10", "5", "0" },
        { 28, row1, 96, length, "10", "5", "0" },
        { 233, row2, 95, length, "10", "5", "0" },
        { 513, row2, 51, length, "10", "5", "0" },
        { 590, row2, 235, length, "10", "5", "0" },
        { 1119, row2, 51, length, "10", "5", "0" },
        { 28, master, 50, length, "10", "5", "0" },
        { 99, master, 50, length, "+1", "0", "-1" },
    };
    // firstRow and lastRow are 1-based and inclusive; e.g. (1, 6) gives the first six placements.
    // Both must lie within the twelve entries, with firstRow ≤ lastRow + 1.
    return { all.begin() + (firstRow - 1), all.begin() + lastRow };
}

juce::Colour PanelArtwork::gradientMiddle (juce::Colour c)
{
    auto lighter = [] (juce::uint8 v)
    { return (juce::uint8) (int) (255.0f - (255.0f - (float) v) * 0.952381f); };
    return juce::Colour (lighter (c.getRed()), lighter (c.getGreen()), lighter (c.getBlue()), c.getAlpha());
}

juce::ColourGradient PanelArtwork::backgroundGradient (int width, int height, juce::Colour c)
{
    // A linear ramp with colour c at both ends, from (100, 50) to (width − 200, height − 50) and
    // with a lighter middle at 0.5; for 1195 by 650 it ends at (995, 600).
    juce::ColourGradient gradient (c, 100.0f, 50.0f, c, (float) (width - 200), (float) (height - 50), false);
    gradient.addColour (0.5, gradientMiddle (c));
    return gradient;
}
