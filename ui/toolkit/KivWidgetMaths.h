#pragma once

#include <juce_graphics/juce_graphics.h>

/** The numbers behind the widgets' drawing and mouse handling, kept apart from the components so
    they can be checked without painting. Every function gives a defined result for any input:
    values outside their range are limited, a step count below 2 and an empty range never divide
    by zero, NaN counts as the lowest value. */
namespace KivWidgetMaths
{
/** Knob: the value quantised to one of 2000 pointer positions (0..1999). */
int knobStep (double value) noexcept;

/** Knob: pointer angle in radians for a step, 0 = straight up, negative to the left. */
float knobPointerAngle (int step) noexcept;

/** Stepped switch: the position (0..numSteps-1) the value stands for; 0 with fewer than 2 steps. */
int switchPosition (double value, int numSteps) noexcept;

/** Stepped switch: the value a click moves to (next position, wrapping to the first); with fewer
    than 2 steps the switch has nowhere to go and keeps its value. */
double switchNextValue (double value, int numSteps) noexcept;

/** Stepped switch: top of the 15-pixel thumb in a track of the given height. */
float switchThumbTop (double value, int numSteps, float height) noexcept;

/** Fader: the value of a fine horizontal drag dx pixels from the press. */
double faderFineValue (double valueAtMouseDown, int dx, int numSteps, double minimum, double maximum) noexcept;

/** Fader: the value snapped to a multiple of 1/numSteps (unchanged when numSteps <= 0). */
double faderSnap (double value, int numSteps) noexcept;

/** Fader: top of the thumb area for the value within [minimum, maximum]. */
float faderThumbTop (double value, double minimum, double maximum, float travel) noexcept;

/** Meter: height of each of the two bars in a meter of the given height. */
int meterBarHeight (int height) noexcept;

/** Meter: length in pixels of a bar for a level in 0..1. */
int meterBarLength (float level, int width) noexcept;

/** Wheel: thumb height (18 at the centre, 10 at either end). */
float wheelThumbHeight (double value) noexcept;

/** Wheel: thumb top in a wheel of the given height. */
float wheelThumbTop (double value, float height) noexcept;

/** Wheel: pixels of vertical drag for the full range. */
int wheelDragSensitivity (int height) noexcept;

/** Keyboard strip: white-key count, key width and the bounds of keyboards and wheels. */
struct KeyboardLayout
{
    int numKeys = 1;
    float keyWidth = 0.0f;
    juce::Rectangle<int> keyboard, pitchWheel, modulationWheel;
};

KeyboardLayout keyboardLayout (int width, int height, bool modulationWheelVisible) noexcept;

/** Each of red, green and blue moved towards white, keeping `keep` of its distance to 255
    (truncated), alpha unchanged. */
juce::Colour lightened (juce::Colour colour, float keep) noexcept;

/** Each of red, green and blue multiplied by the factor (truncated), alpha unchanged. */
juce::Colour scaled (juce::Colour colour, float factor) noexcept;
} // namespace KivWidgetMaths
