#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/toolkit/MelatoninShadow.h"

/** Rotary knob of the MPE settings panel: a value arc over a faint track, a round face with a
    two-layer soft shadow, and a caption of up to three lines under it. */
class KivMpeSliderComponent : public juce::Slider
{
public:
    explicit KivMpeSliderComponent (juce::String caption);

    const juce::String& getCaption() const noexcept { return caption; }
    const MelatoninShadow& getShadow() const noexcept { return shadow; }

    /** The wheel turns a knob only while the pointer is over the knob itself. */
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

    static constexpr juce::uint32 lightColour = 0xffcccccc;
    static constexpr juce::uint32 darkColour = 0xff333333;

    /** Arc ends, in radians clockwise from twelve o'clock. */
    static constexpr float startAngle = -2.355f;
    static constexpr float sweep = 4.71f;

protected:
    /** Knob centre and arc radius for the current size. */
    juce::Point<float> knobCentre() const noexcept;
    float knobRadius() const noexcept;

private:
    juce::String caption;
    MelatoninShadow shadow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivMpeSliderComponent)
};
