#pragma once

#include "ui/editor/KivMpeSliderComponent.h"

/** The pressure-skew knob: over its face it draws the pressure response the value gives. */
class KivSkewKnobComponent : public KivMpeSliderComponent
{
public:
    explicit KivSkewKnobComponent (juce::String caption);

    /** Height of the response curve (0..0.5) at pressure t (0..1) for skew value v: straight at
        0.5, starting flat below it, starting steep above it; the same shape the notes follow. */
    static float curveHeight (float t, float v) noexcept;

    /** Where the curve is drawn for a knob of width w and shortest side s. */
    static juce::Rectangle<int> curveArea (int w, float s) noexcept;

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivSkewKnobComponent)
};
