/*
 * Checks the static geometry helpers behind the panel's painted decorations against hand-worked
 * panel coordinates: the fader scale's lines and labels, the envelope symbol and its mirror image,
 * the ticks around an effect knob, the group brackets, the knob caption boxes and the table of
 * knob groups.
 */
#include <gtest/gtest.h>

#include "ui/editor/PanelDecorations.h"

TEST (PanelDecorationsTest, ScaleLinesEveryTenthTruncatedAndLabelledAtTheEnds)
{
    const auto s = PanelDecorations::scale (850, 116, 190, 83, "10", "5", "0");
    ASSERT_EQ (s.lines.size(), 11u);
    const int offsets[]{ 0, 8, 16, 24, 33, 41, 49, 58, 66, 74, 83 };
    for (size_t i = 0; i < 11; ++i)
    {
        EXPECT_EQ (s.lines[i].line, juce::Rectangle<float> (850, 116.0f + (float) offsets[i], 190, 1)) << i;
        EXPECT_EQ (s.lines[i].colour.getARGB(), i % 5 == 0 ? 0xff777777u : 0xff444444u) << i;
    }
    ASSERT_EQ (s.labels.size(), 6u);
    // Each label box sits 9 above its line: 116 - 9 = 107, 116 + 41 - 9 = 148, 116 + 83 - 9 = 190.
    // The right box starts at 850 + 190 - 10 = 1030, so it ends at the scale's right edge.
    const std::pair<const char*, juce::Rectangle<int>> labels[]{
        { "10", { 850, 107, 10, 10 } },
        { "10", { 1030, 107, 10, 10 } },
        { "5", { 850, 148, 10, 10 } },
        { "5", { 1030, 148, 10, 10 } },
        { "0", { 850, 190, 10, 10 } },
        { "0", { 1030, 190, 10, 10 } },
    };
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ (s.labels[i].text, labels[i].first);
        EXPECT_EQ (s.labels[i].box, labels[i].second);
        // Labels come in left-right pairs, so even indices are left-justified and odd ones
        // right-justified.
        EXPECT_EQ (s.labels[i].justification, i % 2 == 0 ? juce::Justification::centredLeft : juce::Justification::centredRight);
    }
}

TEST (PanelDecorationsTest, ScaleWithoutWidthDrawsOnlyLabels)
{
    // A zero or negative width gives no lines, but the six labels still come back in the same
    // order.
    for (float width : { 0.0f, -5.0f })
    {
        const auto s = PanelDecorations::scale (10, 10, width, 83, "+1", "0", "-1");
        EXPECT_TRUE (s.lines.empty());
        ASSERT_EQ (s.labels.size(), 6u);
        EXPECT_EQ (s.labels[0].text, "+1");
        EXPECT_EQ (s.labels[5].text, "-1");
    }
}

TEST (PanelDecorationsTest, InvertedEnvelopeMirrorsAboutItsBaseLine)
{
    const auto normal = PanelDecorations::envelopeSymbol (100, 50, false);
    const auto inverted = PanelDecorations::envelopeSymbol (100, 50, true);
    EXPECT_EQ (normal.getBounds(), juce::Rectangle<float> (100, 44, 15, 6));
    EXPECT_EQ (inverted.getBounds(), juce::Rectangle<float> (100, 50, 15, 6));
    auto mirrored = normal;
    // verticalFlip (100) maps y to 100 - y, which takes the normal symbol's span of 44 to 50 onto
    // 50 to 56, the span of the inverted symbol.
    mirrored.applyTransform (juce::AffineTransform::verticalFlip (100.0f));
    EXPECT_TRUE (mirrored.getBounds() == inverted.getBounds());
}

TEST (PanelDecorationsTest, KnobTicks)
{
    const juce::Rectangle<int> knob (601, 433, 32, 32);
    const auto ticks = PanelDecorations::knobTicks (knob);
    ASSERT_EQ (ticks.size(), 11u);
    for (size_t i = 0; i < ticks.size(); ++i)
    {
        // The eleven ticks lie 30 degrees apart from -150 to +150, so indices 2, 5 and 8 are the
        // -90, 0 and +90 ticks, and only those three are drawn twice as thick.
        EXPECT_EQ (ticks[i].thickness, (i == 2 || i == 5 || i == 8) ? 2.0f : 1.0f) << i;
        // Every tick runs from 0.3 r to r around the centre (617, 449).
        EXPECT_NEAR (ticks[i].line.getEnd().getDistanceFrom ({ 617, 449 }), 16.0f, 1e-3f) << i;
        EXPECT_NEAR (ticks[i].line.getStart().getDistanceFrom ({ 617, 449 }), 4.8f, 1e-3f) << i;
    }
    // 0 degrees points straight up; -90 and +90 lie level with the centre; the ends point down.
    EXPECT_NEAR (ticks[5].line.getEndX(), 617.0f, 1e-4f);
    EXPECT_NEAR (ticks[5].line.getEndY(), 433.0f, 1e-4f);
    EXPECT_NEAR (ticks[2].line.getEndY(), 449.0f, 0.1f);
    EXPECT_NEAR (ticks[8].line.getEndY(), 449.0f, 0.1f);
    EXPECT_GT (ticks[0].line.getEndY(), 449.0f);
    EXPECT_GT (ticks[10].line.getEndY(), 449.0f);
    EXPECT_LT (ticks[0].line.getEndX(), 617.0f);
    EXPECT_GT (ticks[10].line.getEndX(), 617.0f);
}

TEST (PanelDecorationsTest, GroupBracketsOverTheEffectKnobs)
{
    struct Case
    {
        juce::Rectangle<int> first, last;
        float left, right;
    };
    const Case cases[]{
        { { 601, 433, 32, 32 }, { 675, 433, 32, 32 }, 617, 691 },
        { { 782, 433, 32, 32 }, { 981, 433, 32, 32 }, 798, 997 },
        { { 1028, 433, 32, 32 }, { 1139, 433, 32, 32 }, 1044, 1155 },
    };
    for (auto& c : cases)
    {
        const auto bracket = PanelDecorations::groupBracket (c.first, c.last);
        // The bracket runs from the first knob's centre to the last knob's centre, 601 + 16 = 617
        // to 675 + 16 = 691. It is 4 high and starts 18 above the knobs' top at 433.
        EXPECT_EQ (bracket.path.getBounds(), juce::Rectangle<float> (c.left, 415, c.right - c.left, 4));
        // Nothing of the top line within 25 units of the middle: the title's gap.
        const float middle = (c.left + c.right) * 0.5f;
        EXPECT_FALSE (bracket.path.intersectsLine ({ middle - 24.0f, 410.0f, middle + 24.0f, 420.0f }));
        // A vertical probe 26 from the middle hits the top line, so the title's gap ends between
        // 24 and 26 on each side.
        EXPECT_TRUE (bracket.path.intersectsLine ({ middle - 26.0f, 410.0f, middle - 26.0f, 420.0f }));
        EXPECT_EQ (bracket.titleBox, juce::Rectangle<int> ((int) c.left, 395, (int) c.right - (int) c.left, 40));
    }
}

TEST (PanelDecorationsTest, KnobCaptionBoxIsCentredOnTheKnob)
{
    // The 100-wide box is centred on the knob, 617 - 50 = 567, and its top is half a knob above
    // the knob's top, 433 - 16 = 417.
    EXPECT_EQ (PanelDecorations::knobCaptionBox ({ 601, 433, 32, 32 }), juce::Rectangle<int> (567, 417, 100, 20));
    EXPECT_EQ (PanelDecorations::knobCaptionBox ({ 1139, 533, 32, 32 }), juce::Rectangle<int> (1105, 517, 100, 20));
}

TEST (PanelDecorationsTest, KnobGroups)
{
    const auto& groups = PanelDecorations::knobGroups();
    ASSERT_EQ (groups.size(), 3u);
    juce::StringArray captions;
    for (auto& g : groups)
        for (auto& k : g.knobs)
            captions.add (k.second);
    // Each knob is a key and caption pair; WET and TONE each appear twice, so captions cannot
    // identify a knob.
    EXPECT_EQ (captions.joinIntoString (","), "VOICES,DET,WIDTH,WET,TIME,SPREAD,TONE,FDB,WET,SIZE,DELAY,TONE");
    EXPECT_EQ (groups[0].colour.getARGB(), 0xff888855u);
    EXPECT_EQ (groups[1].title, "DELAY");
    EXPECT_EQ (groups[2].knobs.back().first, "reverbTone");
}
