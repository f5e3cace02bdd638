/*
 * Table tests for the pure widget geometry and value helpers. Each case traces a value into the
 * helper's result: knob steps and angles, switch cycling and thumb position, fader fine drag,
 * snapping and thumb position, meter bar sizes, wheel thumb and drag sensitivity, keyboard layout
 * and colour lightening. Together the cases cover range limits, NaN, empty ranges and step counts
 * below two.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "ui/toolkit/KivWidgetMaths.h"

using namespace KivWidgetMaths;

TEST (KivWidgetMaths, KnobPointerAngleTable)
{
    struct Case
    {
        double value;
        int step;
        float angle;
    };
    // Step 0 sits at about -2.6167 radians and step 1000 at zero, so each step turns about
    // 0.0026167. Step 1999 therefore stops one step short of +2.6167.
    const Case cases[] = {
        { 0.0, 0, -2.6166668f },
        { 0.5, 1000, 0.0f },
        { 1.0, 1999, 2.6140504f },
        { -0.3, 0, -2.6166668f }, // outside the range: limited
        { 7.0, 1999, 2.6140504f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        EXPECT_EQ (knobStep (c.value), c.step);
        EXPECT_NEAR (knobPointerAngle (knobStep (c.value)), c.angle, 1.0e-6f);
    }
    // NaN falls to the first step instead of an undefined one.
    EXPECT_EQ (knobStep (std::numeric_limits<double>::quiet_NaN()), 0);
}

// The step boundary sits exactly on 0.5: 0.49999 and 0.5 are different pointer positions, while
// 0.5 and 0.50002 share one.
TEST (KivWidgetMaths, KnobQuantisesToTwoThousandSteps)
{
    // 0.49999 × 2000 is 999.98 and falls to 999, while 0.5 lands exactly on step 1000.
    EXPECT_EQ (knobStep (0.49999), 999);
    EXPECT_EQ (knobStep (0.5), 1000);
    EXPECT_EQ (knobStep (0.50002), 1000);
}

TEST (KivWidgetMaths, SwitchClickCycles)
{
    struct Case
    {
        int steps;
        double from, to;
    };
    // With 3 steps the values are 0, 0.5 and 1, and the last wraps to 0. An off-grid 0.3 counts as
    // 0.5, the nearest step, so it goes on to 1. With 2 steps, 0.49 counts as 0 and goes to 1.
    const Case cases[] = {
        { 3, 0.0, 0.5 },
        { 3, 0.5, 1.0 },
        { 3, 1.0, 0.0 },
        { 3, 0.3, 1.0 },
        { 2, 0.0, 1.0 },
        { 2, 1.0, 0.0 },
        { 2, 0.49, 1.0 },
        // Fewer than two steps: nowhere to go, the value stays.
        { 1, 0.7, 0.7 },
        { 0, 0.2, 0.2 },
        { -4, 1.0, 1.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.steps << " steps from " << c.from);
        EXPECT_DOUBLE_EQ (switchNextValue (c.from, c.steps), c.to);
    }
}

TEST (KivWidgetMaths, SwitchThumbTop)
{
    // In a 40-high switch the thumb travels 25: 3 steps at 0.5 give 12.5 and value 1 gives the
    // top. With 2 steps, 0.6 snaps to 1. With 0 steps the thumb stays at the bottom.
    EXPECT_FLOAT_EQ (switchThumbTop (0.5, 3, 40.0f), 12.5f);
    EXPECT_FLOAT_EQ (switchThumbTop (1.0, 3, 40.0f), 0.0f);
    EXPECT_FLOAT_EQ (switchThumbTop (0.0, 2, 40.0f), 25.0f);
    EXPECT_FLOAT_EQ (switchThumbTop (0.6, 2, 40.0f), 0.0f);
    EXPECT_FLOAT_EQ (switchThumbTop (1.0, 0, 40.0f), 25.0f);
}

TEST (KivWidgetMaths, FaderFineDragTable)
{
    struct Case
    {
        double start;
        int dx, steps;
        double expected;
    };
    // A fine drag adds dx / 1000 to the press value rounded to two decimals: 0.5 + 11 / 1000 =
    // 0.511. With 12 steps the expected value is 0.5 plus 0.011 / 12, and results are clamped to
    // the range.
    const Case cases[] = {
        { 0.5, 11, 0, 0.511 },
        { 0.5, 11, 12, 600.0 / 1200.0 + 0.011 / 12.0 },
        { 0.5, -11, 0, 0.489 },
        { 0.50449, 0, 0, 0.50 }, // starts from the press value rounded to two decimals
        { 0.99, 50, 0, 1.0 },    // limited to the range
        { 0.01, -50, 0, 0.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.start << " dx " << c.dx << " steps " << c.steps);
        EXPECT_NEAR (faderFineValue (c.start, c.dx, c.steps, 0.0, 1.0), c.expected, 1.0e-12);
    }
}

TEST (KivWidgetMaths, FaderSnapAndThumb)
{
    // The value snaps to the nearest twelfth, so 0.52 × 12 = 6.24 goes to 6 and 0.55 × 12 = 6.6
    // goes to 7. Zero steps leave the value unchanged.
    EXPECT_DOUBLE_EQ (faderSnap (0.52, 12), 6.0 / 12.0);
    EXPECT_DOUBLE_EQ (faderSnap (0.55, 12), 7.0 / 12.0);
    EXPECT_DOUBLE_EQ (faderSnap (0.123, 0), 0.123);

    // The thumb top runs from the travel length at the minimum to 0 at the maximum; 5 in the range
    // 0 to 10 over 80 gives 40.
    EXPECT_FLOAT_EQ (faderThumbTop (0.0, 0.0, 1.0, 83.0f), 83.0f);
    EXPECT_FLOAT_EQ (faderThumbTop (1.0, 0.0, 1.0, 83.0f), 0.0f);
    EXPECT_FLOAT_EQ (faderThumbTop (5.0, 0.0, 10.0, 80.0f), 40.0f);
    EXPECT_FLOAT_EQ (faderThumbTop (0.3, 1.0, 1.0, 83.0f), 83.0f); // empty range: no division by zero
}

TEST (KivWidgetMaths, MeterBars)
{
    struct Case
    {
        float level;
        int width, length;
    };
    // Bar length is the level times the width, rounded down: 0.5 × 101 = 50.5 gives 50. Levels
    // above 1, negative levels and NaN are clamped to between 0 and the full width.
    const Case cases[] = { { 0.0f, 101, 0 }, { 1.0f, 101, 101 }, { 0.5f, 101, 50 }, { 2.0f, 80, 80 }, { -1.0f, 80, 0 }, { std::nanf (""), 80, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ (meterBarLength (c.level, c.width), c.length) << c.level;

    // Height 20 gives bars 9 high, the size the meter test finds for two bars with a 2-row gap.
    // Height 1 gives no bar.
    EXPECT_EQ (meterBarHeight (20), 9);
    EXPECT_EQ (meterBarHeight (1), 0);
}

TEST (KivWidgetMaths, WheelThumbAndSensitivity)
{
    // The thumb is 18 high at the centre and shrinks to 10 at either end.
    EXPECT_FLOAT_EQ (wheelThumbHeight (0.5), 18.0f);
    EXPECT_FLOAT_EQ (wheelThumbHeight (0.0), 10.0f);
    EXPECT_FLOAT_EQ (wheelThumbHeight (1.0), 10.0f);
    // In a 158-high wheel the thumb keeps a 3-pixel margin at both ends, and at 0.5 a thumb of 18
    // is centred on 79.
    EXPECT_FLOAT_EQ (wheelThumbTop (1.0, 158.0f), 3.0f);
    EXPECT_FLOAT_EQ (wheelThumbTop (0.0, 158.0f) + 10.0f, 158.0f - 3.0f);
    EXPECT_FLOAT_EQ (wheelThumbTop (0.5, 158.0f) + 9.0f, 79.0f);

    // Sensitivity equals the height, falling back to 100 when the height is zero or less.
    EXPECT_EQ (wheelDragSensitivity (158), 158);
    EXPECT_EQ (wheelDragSensitivity (0), 100);
    EXPECT_EQ (wheelDragSensitivity (-5), 100);
}

TEST (KivWidgetMaths, KeyboardResizeTable)
{
    struct Case
    {
        int width;
        bool modVisible;
        int keys;
        juce::Rectangle<int> keyboard, pitch, mod;
    };
    // Rows follow one pattern: the pitch wheel at x 10 and the modulation wheel 10 pixels after
    // it, both as wide as the key width rounded down. The keyboard starts 10 after the modulation
    // wheel, or where that wheel would be when it is hidden, and leaves 8 pixels at the right: 965
    // − 104 − 8 = 853. At width 20 that remainder is negative and the width becomes 0.
    const Case cases[] = {
        { 965, true, 26, { 104, 2, 853, 158 }, { 10, 2, 37, 158 }, { 57, 2, 37, 158 } },
        { 965, false, 26, { 57, 2, 900, 158 }, { 10, 2, 37, 158 }, { 57, 2, 37, 158 } },
        { 720, true, 20, { 102, 2, 610, 158 }, { 10, 2, 36, 158 }, { 56, 2, 36, 158 } },
        { 20, false, 1, { 40, 2, 0, 158 }, { 10, 2, 20, 158 }, { 40, 2, 20, 158 } }, // narrower than a key
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.width << (c.modVisible ? " with" : " without") << " modulation wheel");
        const auto layout = keyboardLayout (c.width, 160, c.modVisible);
        EXPECT_EQ (layout.numKeys, c.keys);
        EXPECT_FLOAT_EQ (layout.keyWidth, (float) c.width / (float) c.keys);
        EXPECT_EQ (layout.keyboard, c.keyboard);
        EXPECT_EQ (layout.pitchWheel, c.pitch);
        EXPECT_EQ (layout.modulationWheel, c.mod);
    }
}

TEST (KivWidgetMaths, HoverAndRimColours)
{
    // The browser's blue lightened to 5/7 of its distance from white.
    EXPECT_EQ (lightened (juce::Colour (0xff0ba9e3), 0.71428573f).getARGB(), 0xff50c1ebu);
    // A key rim: 1/6 of the way to white.
    EXPECT_EQ (lightened (juce::Colour (0xffab8b09), 0.8333333f).getARGB(), 0xffb99e32u);
    EXPECT_EQ (lightened (juce::Colour (0x001c1c1e), 0.9090909f).getARGB(), 0x00303032u);
    // `scaled` multiplies the colour channels, so 0x1c = 28 × 0.909 ≈ 25.5 gives 0x19, with alpha
    // kept at 0xff.
    EXPECT_EQ (scaled (juce::Colour (0xff1c1c1e), 0.9090909f).getARGB(), 0xff19191bu);
}
