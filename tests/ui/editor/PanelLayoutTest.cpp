/*
 * Checks PanelLayout::compute against the design table and against its own stretch rules: both
 * arrangements at their design heights, a place for every control in the three tables, how extra
 * window height is shared out, and two pairs of controls that overlap.
 */
#include <gtest/gtest.h>

#include "tests/ui/editor/PanelExpectations.h"
#include "ui/editor/PanelControlSpec.h"
#include "ui/editor/PanelLayout.h"

TEST (PanelLayoutTest, EveryRectangleOfBothArrangementsMatchesTheDesign)
{
    const auto shown = PanelLayout::compute (1195, 650, true);
    const auto hidden = PanelLayout::compute (1195, 477, false);
    for (auto& row : expectedPanelBounds())
    {
        SCOPED_TRACE (row.key);
        EXPECT_TRUE (shown.places (row.key));
        EXPECT_EQ (shown[row.key], row.shown);
        EXPECT_EQ (hidden.places (row.key), ! row.hidden.isEmpty());
        EXPECT_EQ (hidden[row.key], row.hidden);
    }
    // Nothing is placed that the design does not name.
    EXPECT_EQ (shown.entries().size(), expectedPanelBounds().size());
    // The hidden arrangement has one entry fewer, for the single row whose hidden rectangle is
    // empty.
    EXPECT_EQ (hidden.entries().size(), expectedPanelBounds().size() - 1);
}

TEST (PanelLayoutTest, EveryControlOfTheTablesHasAPlace)
{
    const auto layout = PanelLayout::compute (1195, 650, true);
    for (auto* rows : { &PanelControls::panelRows(), &PanelControls::effectsRows(), &PanelControls::calibrationRows() })
        for (auto& row : *rows)
            EXPECT_TRUE (layout.places (row.key)) << row.key;
}

TEST (PanelLayoutTest, StretchTable)
{
    struct Case
    {
        int height;
        bool keyboard;
        int dy;
    };
    // The stretch dy is a third of the height above 650 with the keyboard, and half of the height
    // above 477 without it, rounded down and never negative: 653 gives 1, 652 gives 0, 800 gives
    // 50, 577 gives 50 and 478 gives 0.
    for (auto c : { Case{ 650, true, 0 }, Case{ 652, true, 0 }, Case{ 600, true, 0 }, Case{ 800, true, 50 },
                    Case{ 653, true, 1 }, Case{ 477, false, 0 }, Case{ 478, false, 0 }, Case{ 400, false, 0 },
                    Case{ 577, false, 50 } })
    {
        SCOPED_TRACE (juce::String (c.height) + (c.keyboard ? " shown" : " hidden"));
        const auto layout = PanelLayout::compute (1195, c.height, c.keyboard);
        EXPECT_EQ (layout.dy, c.dy);
        EXPECT_EQ (layout.faderHeight, 113 + c.dy);
        EXPECT_EQ (layout.travel, 83 + c.dy);
        EXPECT_EQ (layout["filtercutoff"].getHeight(), 113 + c.dy);
    }
}

TEST (PanelLayoutTest, TallerWindowWithKeyboardStretchesRowsAndKeyboard)
{
    // With dy = 50 the second row moves down 50 and grows 50. The effects row and the keyboard
    // move down 100, and the keyboard grows 50. Toggles in the second row move down 75, which is
    // dy plus half of dy.
    const auto layout = PanelLayout::compute (1195, 800, true);
    EXPECT_EQ (layout["lforate"], juce::Rectangle<int> (235, 336, 60, 163));
    EXPECT_EQ (layout["controlMwLfoDco"].getY(), 336);
    EXPECT_EQ (layout["unisonovoices"], juce::Rectangle<int> (601, 533, 32, 32));
    EXPECT_EQ (layout["keyboard"], juce::Rectangle<int> (220, 580, 965, 210));
    EXPECT_EQ (layout["arpnotloadsettings"].getY(), 341);
    EXPECT_EQ (layout["panic"].getY(), 361 + 50);
    // (83 + 50) / 2 - 6 = 60. At dy 0 the same rule gives 493 + 41 - 6 = 528, the design's
    // octavetranspose top.
    EXPECT_EQ (layout["octavetranspose"].getY(), layout["volume"].getY() + (83 + 50) / 2 - 6);
}

TEST (PanelLayoutTest, OverlappingTogglePairs)
{
    const auto layout = PanelLayout::compute (1195, 650, true);
    // chorus1enable ends at 1076 + 42 = 1118, six past chorus2enable's start at 1112. arpenabled
    // ends at 949 + 42 = 991, eight past arpsyncenabled's start at 983.
    EXPECT_EQ (layout["chorus1enable"].getIntersection (layout["chorus2enable"]).getWidth(), 6);
    EXPECT_EQ (layout["arpenabled"].getIntersection (layout["arpsyncenabled"]).getWidth(), 8);
}
