/*
 * Pins PanelArtwork's painted geometry to exact numbers for a 1195-wide window: captions, section
 * frames and their parts, title stripes, symbols, scale placements and the background gradient.
 * Each case first builds a PanelLayout with PanelLayout::compute from width, height and whether
 * the keyboard is shown (650 tall when shown, 477 when hidden). It then asks PanelArtwork for the
 * pieces it would draw. Results are compared by position in the returned vectors, so a change to
 * the order in which PanelArtwork emits items fails these tests just as a moved rectangle does.
 */
#include <gtest/gtest.h>

#include "ui/editor/PanelArtwork.h"

namespace
{
using R = juce::Rectangle<float>;

// One expected caption. table picks which PanelArtwork::captions table it belongs to (1 to 7), and
// the two boxes give its place with the keyboard shown and hidden.
struct ExpectedCaption
{
    int table;
    const char* text;
    R shown;
    R hidden; // empty: not drawn in that arrangement
    // Raw value that juce::Justification::getFlags() must return for the caption.
    int justification;
};

// Shorthand so each row fits on one line; the int literals convert to float.
R r (float x, float y, float w, float h) { return { x, y, w, h }; }

const std::vector<ExpectedCaption>& expectedCaptions()
{
    static const std::vector<ExpectedCaption> rows{
        { 1, "FREQ", r (476, 86, 48, 20), r (476, 86, 48, 20), 20 },
        { 1, "RES", r (522, 86, 48, 20), r (522, 86, 48, 20), 20 },
        { 1, "ENV", r (630, 86, 48, 20), r (630, 86, 48, 20), 20 },
        { 1, "MOD", r (677, 86, 48, 20), r (677, 86, 48, 20), 20 },
        { 1, "KEYB", r (722, 86, 48, 20), r (722, 86, 48, 20), 20 },
        { 1, "FILTER", r (405, 86, 48, 20), r (405, 86, 48, 20), 20 },
        { 1, "SUB OSC", r (288, 86, 48, 20), r (288, 86, 48, 20), 20 },
        { 1, "NOISE", r (334, 86, 48, 20), r (334, 86, 48, 20), 20 },
        { 1, "LFO", r (29, 86, 48, 20), r (29, 86, 48, 20), 20 },
        { 1, "PW", r (75, 86, 48, 20), r (75, 86, 48, 20), 20 },
        { 1, "I", r (1073, 86, 48, 20), r (1073, 86, 48, 20), 20 },
        { 1, "II", r (1109, 86, 48, 20), r (1109, 86, 48, 20), 20 },
        { 2, "KEY", r (353, 314, 25, 10), r (353, 314, 25, 10), 9 },
        { 2, "FREE", r (353, 330, 25, 10), r (353, 330, 25, 10), 9 },
        { 2, "SYNC", r (353, 346, 25, 10), r (353, 346, 25, 10), 9 },
        { 2, "3", r (1104, 314, 25, 10), r (1104, 314, 25, 10), 9 },
        { 2, "2", r (1104, 330, 25, 10), r (1104, 330, 25, 10), 9 },
        { 2, "1", r (1104, 346, 25, 10), r (1104, 346, 25, 10), 9 },
        { 2, "UP", r (1049, 314, 30, 10), r (1049, 314, 30, 10), 9 },
        { 2, "UP&D", r (1049, 330, 30, 10), r (1049, 330, 30, 10), 9 },
        { 2, "DOWN", r (1049, 346, 30, 10), r (1049, 346, 30, 10), 9 },
        { 2, "II", r (475, 314, 25, 10), r (475, 314, 25, 10), 9 },
        { 2, "I", r (475, 330, 27, 10), r (475, 330, 27, 10), 9 },
        { 2, "OFF", r (475, 346, 25, 10), r (475, 346, 25, 10), 9 },
        { 2, "+1", r (180, 526, 20, 10), r (180, 312, 20, 10), 10 },
        { 2, "0", r (180, 542, 20, 10), r (180, 328, 20, 10), 10 },
        { 2, "-1", r (180, 558, 20, 10), r (180, 344, 20, 10), 10 },
        { 3, "LEVEL", r (29, 475, 48, 20), r (29, 268, 48, 20), 20 },
        { 3, "TUNE", r (100, 475, 48, 20), r (100, 268, 48, 20), 20 },
        { 3, "A", r (852, 86, 48, 20), r (852, 86, 48, 20), 20 },
        { 3, "D", r (898, 86, 48, 20), r (898, 86, 48, 20), 20 },
        { 3, "S", r (944, 86, 48, 20), r (944, 86, 48, 20), 20 },
        { 3, "R", r (990, 86, 48, 20), r (990, 86, 48, 20), 20 },
        { 3, "RATE", r (235, 268, 48, 20), r (235, 268, 48, 20), 20 },
        { 3, "DELAY", r (279, 258, 48, 20), r (279, 258, 48, 20), 20 },
        { 3, "TIME", r (279, 268, 48, 20), r (279, 268, 48, 20), 20 },
        { 3, "OCTAVE", r (155, 465, 58, 20), r (155, 258, 58, 20), 20 },
        { 3, "TRANSPOSE", r (155, 475, 58, 20), r (155, 268, 58, 20), 20 },
        { 3, "TRIG", r (324, 258, 58, 20), r (324, 258, 58, 20), 20 },
        { 3, "MODE", r (324, 268, 58, 20), r (324, 268, 58, 20), 20 },
        { 3, "SHAPE", r (379, 258, 58, 20), r (379, 258, 58, 20), 20 },
        { 3, "MAN TRIG", r (379, 268, 58, 20), r (379, 268, 58, 20), 20 },
        { 3, "ON", r (949, 258, 42, 20), r (949, 258, 42, 20), 20 },
        { 3, "OFF", r (949, 268, 42, 20), r (949, 268, 42, 20), 20 },
        { 3, "SYNC", r (983, 268, 42, 20), r (983, 268, 42, 20), 20 },
        { 3, "MODE", r (1012, 268, 58, 20), r (1012, 268, 58, 20), 20 },
        { 3, "RANGE", r (1067, 268, 58, 20), r (1067, 268, 58, 20), 20 },
        { 4, "MPE1/AT", r (629, 256, 68, 20), r (629, 256, 68, 20), 12 },
        { 4, "MPE2/AT", r (719, 256, 68, 20), r (719, 256, 68, 20), 12 },
        { 4, "MPE2/AT", r (764, 256, 68, 20), r (764, 256, 68, 20), 12 },
        { 5, "TIME", r (515, 268, 48, 20), r (515, 268, 48, 20), 20 },
        { 5, "PW", r (594, 258, 48, 20), r (594, 258, 48, 20), 20 },
        { 5, "DCO", r (594, 268, 48, 20), r (594, 268, 48, 20), 20 },
        { 5, "PW", r (629, 258, 68, 20), r (629, 258, 68, 20), 20 },
        { 5, "FILTER", r (639, 268, 48, 20), r (639, 268, 48, 20), 20 },
        { 5, "VEL", r (719, 258, 68, 20), r (719, 258, 68, 20), 20 },
        { 5, "VOLUME", r (729, 268, 48, 20), r (729, 268, 48, 20), 20 },
        { 5, "MW", r (764, 258, 68, 20), r (764, 258, 68, 20), 20 },
        { 5, "LFO DCO", r (774, 268, 48, 20), r (774, 268, 48, 20), 20 },
        { 5, "VEL", r (684, 258, 48, 20), r (684, 258, 48, 20), 20 },
        { 5, "ENV", r (684, 268, 48, 20), r (684, 268, 48, 20), 20 },
        { 5, "TEMPO", r (1121, 268, 48, 20), r (1121, 268, 48, 20), 20 },
        { 6, "KEY", r (16, 327, 58, 20), {}, 20 },
        { 6, "TRANS", r (16, 337, 58, 20), {}, 20 },
        { 6, "MAX", r (60, 327, 58, 20), {}, 20 },
        { 6, "POLY", r (60, 337, 58, 20), {}, 20 },
        { 6, "VOICE", r (104, 327, 58, 20), {}, 20 },
        { 6, "MODE", r (104, 337, 58, 20), {}, 20 },
        { 7, "KEY", {}, r (306, 410, 32, 20), 34 },
        { 7, "TRANS", {}, r (306, 419, 32, 20), 34 },
        { 7, "MAX", {}, r (386, 410, 32, 20), 34 },
        { 7, "POLY", {}, r (386, 419, 32, 20), 34 },
        { 7, "VOICE", {}, r (466, 410, 32, 20), 34 },
        { 7, "MODE", {}, r (466, 419, 32, 20), 34 },
    };
    return rows;
}

// Keeps one table's rows that are drawn in the given arrangement, in their original order. For
// example, table 6 with shown false yields nothing because every table 6 row has an empty hidden
// box. Table 7 with shown true yields nothing for the mirror reason, so those tables must come
// back empty from captions().
std::vector<ExpectedCaption> expectedIn (int table, bool shown)
{
    std::vector<ExpectedCaption> rows;
    for (auto& row : expectedCaptions())
        if (row.table == table && ! (shown ? row.shown : row.hidden).isEmpty())
            rows.push_back (row);
    return rows;
}
} // namespace

TEST (PanelArtworkTest, CaptionTablesInBothArrangements)
{
    // Runs both arrangements, each with the window height it uses: 650 with the keyboard shown,
    // 477 without.
    for (bool shown : { true, false })
    {
        const auto layout = PanelLayout::compute (1195, shown ? 650 : 477, shown);
        // Tables 1 to 7 are all the tables in expectedCaptions. The trace names the table and
        // arrangement so a failure points at its row set.
        for (int table = 1; table <= 7; ++table)
        {
            SCOPED_TRACE ("table " + juce::String (table) + (shown ? " shown" : " hidden"));
            const auto got = PanelArtwork::captions (table, layout);
            const auto want = expectedIn (table, shown);
            // ASSERT ends this case on a size mismatch, so the index loop below never reads past
            // either vector.
            ASSERT_EQ (got.size(), want.size());
            for (size_t i = 0; i < got.size(); ++i)
            {
                EXPECT_EQ (got[i].text, juce::String (want[i].text));
                // Picks the box for the arrangement under test. Streaming the text labels which
                // caption failed.
                EXPECT_EQ (got[i].box, shown ? want[i].shown : want[i].hidden) << want[i].text;
                EXPECT_EQ (got[i].justification.getFlags(), want[i].justification) << want[i].text;
            }
        }
    }
}

// Grows the window from 650 to 800 with the keyboard shown. The asserts require table 3's RATE
// caption and row 2's first frame to move down by 50. The A caption in the first row must stay
// put, and row 1's first frame must grow from 175 to 225 tall.
TEST (PanelArtworkTest, CaptionsFollowTheirControlsInATallerWindow)
{
    const auto normal = PanelLayout::compute (1195, 650, true);
    const auto tall = PanelLayout::compute (1195, 800, true);
    const auto a = PanelArtwork::captions (3, normal);
    const auto b = PanelArtwork::captions (3, tall);
    ASSERT_EQ (a.size(), b.size());
    // Index 6 in table 3 is RATE, after LEVEL, TUNE, A, D, S and R. Checking its text catches a
    // reordering before the y comparison reads the wrong entry.
    EXPECT_EQ (b[6].text, "RATE");
    EXPECT_EQ (b[6].box.getY() - a[6].box.getY(), 50.0f);
    EXPECT_EQ (b[2].box, a[2].box); // the first row never moves
    EXPECT_EQ (PanelArtwork::frames (2, tall)[0].bounds.getY() - PanelArtwork::frames (2, normal)[0].bounds.getY(), 50.0f);
    EXPECT_EQ (PanelArtwork::frames (1, tall)[0].bounds.getHeight(), 175.0f + 50.0f);
}

// Collects all three frame rows in the hidden-keyboard layout into one list in row order. Each
// frame's title, bounds and colours are then checked against the flat case list.
TEST (PanelArtworkTest, SectionFrames)
{
    struct Case
    {
        int row;
        const char* title;
        R bounds;
        juce::uint32 bar;
    };
    const auto layout = PanelLayout::compute (1195, 477, false);
    // Frames in a row abut. DCO ends at 16 + 378 = 394, where HPF starts, and so on until CHORUS
    // ends at 1049 + 133 = 1182. Row 2 runs from 222 to 1182, and MASTER fills 16 to 222 before
    // it.
    const Case cases[]{
        { 1, "DCO", r (16, 45, 378, 175), 0xff631f1f },
        { 1, "HPF", r (394, 45, 70, 175), 0xff631f1f },
        { 1, "VCF", r (464, 45, 317, 175), 0xff631f1f },
        { 1, "VCA", r (781, 45, 59, 175), 0xff631f1f },
        { 1, "ADSR", r (840, 45, 209, 175), 0xff631f1f },
        { 1, "CHORUS", r (1049, 45, 133, 175), 0xff631f1f },
        { 2, "LFO", r (222, 228, 223, 175), 0xff631f1f },
        { 2, "PORTAMENTO", r (445, 228, 132, 175), 0xff92341b },
        { 2, "CONTROL", r (577, 228, 258, 175), 0xff0d417b },
        { 2, "ARPEGGIATOR", r (835, 228, 347, 175), 0xff0d417b },
        { 3, "MASTER", r (16, 228, 206, 175), 0xffafaf9b },
    };
    std::vector<PanelArtwork::Frame> all;
    for (int row = 1; row <= 3; ++row)
        for (auto& f : PanelArtwork::frames (row, layout))
            all.push_back (f);
    ASSERT_EQ (all.size(), std::size (cases));
    for (size_t i = 0; i < all.size(); ++i)
    {
        SCOPED_TRACE (cases[i].title);
        EXPECT_EQ (all[i].title, juce::String (cases[i].title));
        EXPECT_EQ (all[i].bounds, cases[i].bounds);
        EXPECT_EQ (all[i].barColour.getARGB(), cases[i].bar);
        // Index 10 is MASTER, the only frame whose title colour differs from the others.
        EXPECT_EQ (all[i].titleColour.getARGB(), i == 10 ? 0xff212121u : 0xffaaaaaau);
    }
}

// With the keyboard hidden, the master frame (16, 228, 206, 175) splits into a 20-tall title bar
// and a 5-tall bottom bar, each inset by 1 on both sides. Its 1-wide side lines sit at x 16 and 16
// + 206 = 222 and run from 250 to 396, leaving a 2-unit gap below the title bar and above the
// bottom bar (398 = 228 + 175 - 5). With the keyboard shown, the frame is titleOnly and partsOf
// gives only the title bar.
TEST (PanelArtworkTest, MasterFrameIsFullWithoutKeyboardAndOnlyATitleBarWithIt)
{
    const auto hiddenMaster = PanelArtwork::frames (3, PanelLayout::compute (1195, 477, false))[0];
    const auto hiddenParts = PanelArtwork::partsOf (hiddenMaster);
    EXPECT_EQ (hiddenParts.titleBar, r (17, 228, 204, 20));
    EXPECT_EQ (hiddenParts.bottomBar, r (17, 398, 204, 5));
    EXPECT_EQ (hiddenParts.leftLine, r (16, 250, 1, 146));
    EXPECT_EQ (hiddenParts.rightLine, r (222, 250, 1, 146));

    const auto shownMaster = PanelArtwork::frames (3, PanelLayout::compute (1195, 650, true))[0];
    EXPECT_TRUE (shownMaster.titleOnly);
    const auto shownParts = PanelArtwork::partsOf (shownMaster);
    EXPECT_EQ (shownParts.titleBar, r (17, 439, 204, 20));
    EXPECT_TRUE (shownParts.bottomBar.isEmpty());
    EXPECT_TRUE (shownParts.leftLine.isEmpty());
    EXPECT_TRUE (shownParts.rightLine.isEmpty());
}

// In row 1, one frame's right line must be the same rectangle as the next frame's left line, so
// each boundary is a single line.
TEST (PanelArtworkTest, NeighbouringFramesShareTheirBoundaryLine)
{
    const auto row = PanelArtwork::frames (1, PanelLayout::compute (1195, 650, true));
    for (size_t i = 1; i < row.size(); ++i)
        EXPECT_EQ (PanelArtwork::partsOf (row[i - 1]).rightLine, PanelArtwork::partsOf (row[i]).leftLine) << row[i].title;
}

// Ten stripes, all 380 wide and above y 40, each as tall as a tenth of its y. The first, at y 4,
// is 0.4 tall and the last, at 33.81, is about 3.38 tall, so they get thinner towards the top.
TEST (PanelArtworkTest, TenTitleStripesNarrowingUpwards)
{
    const float expectedY[]{ 4.0f, 5.72f, 7.57f, 9.60f, 11.89f, 14.54f, 17.73f, 21.69f, 26.82f, 33.81f };
    const auto stripes = PanelArtwork::titleStripes();
    ASSERT_EQ (stripes.size(), 10u);
    for (size_t i = 0; i < stripes.size(); ++i)
    {
        // The expected y values are rounded to two places, hence the 0.01 tolerance.
        EXPECT_NEAR (stripes[i].getY(), expectedY[i], 0.01f);
        EXPECT_FLOAT_EQ (stripes[i].getHeight(), stripes[i].getY() * 0.1f);
        EXPECT_EQ (stripes[i].getWidth(), 380.0f);
        EXPECT_LT (stripes[i].getY(), 40.0f);
    }
}

// Splits the symbols into text labels and stroked paths using isLabel(). The shown-keyboard layout
// must give these six labels in order plus 12 strokes, 18 symbols in all.
TEST (PanelArtworkTest, SymbolLabelsAndStrokes)
{
    const auto symbols = PanelArtwork::symbols (PanelLayout::compute (1195, 650, true));
    std::vector<std::pair<juce::String, R>> labels;
    int strokes = 0;
    for (auto& s : symbols)
        if (s.isLabel())
            labels.emplace_back (s.text, s.box);
        else
            ++strokes;
    const std::vector<std::pair<juce::String, R>> expected{
        { "LFO", r (150, 134, 20, 10) },
        { "MAN", r (150, 151, 20, 10) },
        { "ENV", r (150, 174, 20, 10) },
        { "SUB", r (255, 113, 20, 10) },
        { "ENV", r (812, 132, 25, 10) },
        { "GATE", r (812, 172, 25, 10) },
    };
    EXPECT_EQ (labels, expected);
    EXPECT_EQ (strokes, 12);
    // The filter polarity switch's two envelopes, normal over inverted, both at the VCA switch's y.
    EXPECT_EQ (symbols[5].path.getBounds(), juce::Rectangle<float> (596, 126, 15, 6));
    EXPECT_EQ (symbols[6].path.getBounds(), juce::Rectangle<float> (596, 170, 15, 6));
}

TEST (PanelArtworkTest, ScalePlacementsFollowTheFaderRows)
{
    // Each tuple holds the window height, the keyboard flag and the y expected for the last two
    // placements.
    for (auto [h, shown, masterY] : { std::tuple{ 650, true, 505.0f }, std::tuple{ 477, false, 298.0f } })
    {
        const auto layout = PanelLayout::compute (1195, h, shown);
        // scales (1, 12, ...) must give twelve placements, all 83 tall. The first six sit at y 116
        // and the next four at 298. The last two sit at masterY, so only they move with the
        // keyboard (505 shown, 298 hidden).
        const auto all = PanelArtwork::scales (1, 12, layout);
        ASSERT_EQ (all.size(), 12u);
        for (int i = 0; i < 12; ++i)
        {
            EXPECT_EQ (all[(size_t) i].y, i < 6 ? 116.0f : (i < 10 ? 298.0f : masterY)) << i;
            EXPECT_EQ (all[(size_t) i].height, 83.0f);
        }
        // The last placement carries the +1, 0 and -1 labels.
        EXPECT_EQ (all[11].top, "+1");
        EXPECT_EQ (all[11].middle, "0");
        EXPECT_EQ (all[11].bottom, "-1");
        // The first placement from scales (7, 10, ...) starts at x 233 in both arrangements.
        EXPECT_EQ (PanelArtwork::scales (7, 10, layout).front().x, 233.0f);
    }
}

// For this base colour, the middle colour is each channel plus 10 (0x1a becomes 0x24, 0x1b becomes
// 0x25). The gradient runs from 100 in and 50 down to 200 short of the right edge and 50 above the
// bottom (1195 - 200 = 995, 650 - 50 = 600). The middle colour is at index 1 and the base at index
// 2; index 0 is not checked.
TEST (PanelArtworkTest, BackgroundGradientIsLighterInTheMiddle)
{
    EXPECT_EQ (PanelArtwork::gradientMiddle (juce::Colour (0xff1a1a1b)).getARGB(), 0xff242425u);
    const auto gradient = PanelArtwork::backgroundGradient (1195, 650, juce::Colour (0xff1a1a1b));
    EXPECT_EQ (gradient.point1, juce::Point<float> (100, 50));
    EXPECT_EQ (gradient.point2, juce::Point<float> (995, 600));
    ASSERT_EQ (gradient.getNumColours(), 3);
    EXPECT_EQ (gradient.getColour (1).getARGB(), 0xff242425u);
    EXPECT_EQ (gradient.getColour (2).getARGB(), 0xff1a1a1bu);
}
