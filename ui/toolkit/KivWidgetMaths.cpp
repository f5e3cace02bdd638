/*
 * Holds the pure arithmetic behind knob, switch, fader, meter, wheel and keyboard drawing and
 * dragging. Each function takes plain numbers and returns positions, sizes or values, with no
 * component state. Most of them pass their input through unitValue first, which limits it to 0..1
 * and turns NaN into 0.
 */
#include "ui/toolkit/KivWidgetMaths.h"

#include <cmath>

namespace KivWidgetMaths
{
namespace
{
double unitValue (double value) noexcept
{
    // NaN fails every comparison, so jlimit alone would let it through; it is mapped to 0 first.
    return std::isnan (value) ? 0.0 : juce::jlimit (0.0, 1.0, value);
}

juce::uint8 lightenChannel (juce::uint8 c, float keep) noexcept
{
    // For example, channel 100 with keep 0.5 gives 255 - 155 × 0.5 = 177.5, which becomes 177.
    return (juce::uint8) juce::jlimit (0, 255, (int) (255.0f - (float) (255 - c) * keep));
}

juce::uint8 scaleChannel (juce::uint8 c, float factor) noexcept
{
    return (juce::uint8) juce::jlimit (0, 255, (int) ((float) c * factor));
}
} // namespace

int knobStep (double value) noexcept
{
    // There are 1999 intervals, rounded to the nearest step; for example, 0.5 gives 999.5 + 0.5,
    // floored to 1000.
    return (int) std::floor (unitValue (value) * 1999.0 + 0.5);
}

float knobPointerAngle (int step) noexcept
{
    // Step 1000 gives about 0 (pointing up), step 0 gives -2.617 and step 1999 gives about +2.614
    // radians, roughly 150° either side.
    return (float) step * 0.002616667f - 2.6166668f;
}

int switchPosition (double value, int numSteps) noexcept
{
    if (numSteps < 2)
        return 0;
    // Rounds to the nearest position; for example, 0.4 with 3 steps gives 0.8 + 0.5, truncated to
    // 1.
    return (int) (unitValue (value) * (numSteps - 1) + 0.5);
}

double switchNextValue (double value, int numSteps) noexcept
{
    if (numSteps < 2)
        return value;
    // The last position wraps to the first; with 3 steps, value 1 (position 2) goes to 0.0, and
    // value 0 goes to 0.5.
    const int next = (switchPosition (value, numSteps) + 1) % numSteps;
    return juce::jlimit (0.0, 1.0, (double) next / (double) (numSteps - 1));
}

float switchThumbTop (double value, int numSteps, float height) noexcept
{
    if (numSteps < 2)
        return height - 15.0f;
    const auto position = (float) switchPosition (value, numSteps);
    // Position 0 sits at the bottom (height - 15) and the last position at 0; for example, a
    // height of 45, 3 steps and position 1 give 15.
    return (height - 15.0f) * (1.0f - position / (float) (numSteps - 1));
}

double faderFineValue (double valueAtMouseDown, int dx, int numSteps, double minimum, double maximum) noexcept
{
    const double k = numSteps > 0 ? (double) numSteps : 1.0;
    // The start value is rounded to a grid of 1/(100 × numSteps), and each pixel then adds
    // 0.001/numSteps. For example, 10 steps and 0.1234 give 0.123, and dx = 50 adds 0.005, for
    // 0.128.
    const double start = std::round (valueAtMouseDown * 100.0 * k) / (100.0 * k);
    const double value = start + ((double) dx * 0.001) / k;
    if (std::isnan (value))
        return minimum;
    // The limits are ordered first, so a reversed minimum and maximum still bound the result.
    return juce::jlimit (juce::jmin (minimum, maximum), juce::jmax (minimum, maximum), value);
}

double faderSnap (double value, int numSteps) noexcept
{
    if (numSteps <= 0)
        return value;
    // For example, 0.37 with 4 steps gives round(1.48) / 4 = 0.25.
    return std::round (value * numSteps) / (double) numSteps;
}

float faderThumbTop (double value, double minimum, double maximum, float travel) noexcept
{
    const double span = maximum - minimum;
    // An empty or reversed range puts the thumb at the bottom (the full travel).
    const double proportion = span > 0.0 ? unitValue ((value - minimum) / span) : 0.0;
    return travel * (float) (1.0 - proportion);
}

int meterBarHeight (int height) noexcept
{
    return juce::jmax (0, height / 2 - 1);
}

int meterBarLength (float level, int width) noexcept
{
    // For example, level 0.5 and width 101 give 50.5, truncated to 50.
    return (int) ((float) unitValue (level) * (float) juce::jmax (0, width));
}

float wheelThumbHeight (double value) noexcept
{
    return 18.0f - 16.0f * (float) std::abs (unitValue (value) - 0.5);
}

float wheelThumbTop (double value, float height) noexcept
{
    const auto v = (float) unitValue (value);
    // Value 1 puts the top at 3, and value 0 puts it at height - 13, so the thumb keeps 3 pixels
    // from each end.
    return ((height - 6.0f) - wheelThumbHeight (v)) * (1.0f - v) + 3.0f;
}

int wheelDragSensitivity (int height) noexcept
{
    return height > 0 ? height : 100;
}

KeyboardLayout keyboardLayout (int width, int height, bool modulationWheelVisible) noexcept
{
    KeyboardLayout layout;
    // Narrower than one 36-pixel key: one key across the whole width rather than a division by zero.
    layout.numKeys = juce::jmax (1, (int) std::floor ((float) width * 0.027777778f));
    // For example, a width of 720 gives 20 keys 36 pixels wide.
    layout.keyWidth = (float) juce::jmax (0, width) / (float) layout.numKeys;

    const float k = layout.keyWidth;
    // With the modulation wheel shown, keys start after both wheels; for example, k = 36 gives x =
    // 102 and a keyboard width of 720 - 102 - 8 = 610.
    const auto x = (int) (modulationWheelVisible ? 2.0f * k + 30.0f : k + 20.0f);
    layout.keyboard = { x, 2, juce::jmax (0, width - x - 8), juce::jmax (0, height - 2) };
    layout.pitchWheel = { 10, layout.keyboard.getY(), (int) k, layout.keyboard.getHeight() };
    layout.modulationWheel = { (int) k + 20, layout.keyboard.getY(), (int) k, layout.keyboard.getHeight() };
    return layout;
}

juce::Colour lightened (juce::Colour colour, float keep) noexcept
{
    return juce::Colour (lightenChannel (colour.getRed(), keep), lightenChannel (colour.getGreen(), keep),
                         lightenChannel (colour.getBlue(), keep), colour.getAlpha());
}

juce::Colour scaled (juce::Colour colour, float factor) noexcept
{
    return juce::Colour (scaleChannel (colour.getRed(), factor), scaleChannel (colour.getGreen(), factor),
                         scaleChannel (colour.getBlue(), factor), colour.getAlpha());
}
} // namespace KivWidgetMaths
