/*
 * Paints the pressure-skew knob: the base slider face first, then a dark inset box over it in
 * which the response for the current value is traced one sample per pixel column. The trace is
 * stroked as a line and then filled faintly beneath, and the box scales with the knob's shortest
 * side.
 */
#include "ui/editor/KivSkewKnobComponent.h"

#include "processor/KivMpeProcessor.h"

KivSkewKnobComponent::KivSkewKnobComponent (juce::String captionToShow) : KivMpeSliderComponent (std::move (captionToShow)) {}

float KivSkewKnobComponent::curveHeight (float t, float v) noexcept
{
    return 0.5f * KivMpeProcessor::pressureCurve (t, v);
}

juce::Rectangle<int> KivSkewKnobComponent::curveArea (int w, float s) noexcept
{
    // Roughly centres a box about 0.64·s + 4 wide; e.g. w = s = 60 gives x0 = 8, y0 = 8, iw = 44,
    // ih = 38.
    const int x0 = (int) (((float) w - 0.64f * s) * 0.5f - 2.0f);
    const int y0 = (int) ((float) (w / 2) - 2.0f - 0.32f * s);
    const int iw = w - 2 * x0;
    const int ih = (int) ((float) iw * 0.88f);
    return { x0, y0, iw, ih };
}

void KivSkewKnobComponent::paint (juce::Graphics& g)
{
    KivMpeSliderComponent::paint (g);

    const auto area = curveArea (getWidth(), (float) juce::jmin (getWidth(), getHeight()));
    // Very small knobs can leave the box empty, and then only the plain face is drawn.
    if (area.getWidth() <= 0 || area.getHeight() <= 0)
        return;

    g.setColour (juce::Colour (darkColour));
    g.fillRect (area.expanded (1));

    const auto v = (float) getValue();
    const auto bottom = (float) area.getBottom();
    const auto ih = (float) area.getHeight();
    juce::Path curve;
    curve.startNewSubPath ((float) area.getX(), bottom);
    for (int i = 0; i < area.getWidth(); ++i)
    {
        const float t = (float) i / (float) area.getWidth();
        // curveHeight stays within 0..0.5, so doubling it spans the box's full height; the last
        // sample falls at t just under 1.
        curve.lineTo ((float) (area.getX() + i), bottom - curveHeight (t, v) * 2.0f * ih);
    }

    g.setColour (juce::Colour (lightColour));
    g.strokePath (curve, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    // Closing the path down to the baseline only after stroking keeps the base and right edge out
    // of the line, while the fill still covers the area under the curve.
    curve.lineTo ((float) area.getRight(), bottom);
    curve.closeSubPath();
    g.setColour (juce::Colour (lightColour).withAlpha ((juce::uint8) 0x33));
    g.fillPath (curve);
}
