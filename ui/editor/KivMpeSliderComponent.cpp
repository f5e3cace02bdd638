/*
 * Sets up and draws the rotary knob of the MPE panel. The constructor fixes a range of 0 to 1 in
 * steps of 0.01, hides the text box and buffers the painting to an image. paint draws, in order:
 * the caption along the bottom, a faint full-length track, a value arc from startAngle to a point
 * proportional to the value, and a shaded face with a rim and the two-layer shadow. Centre and
 * radius come from knobCentre and knobRadius, so every part of the drawing moves together.
 */
#include "ui/editor/KivMpeSliderComponent.h"

#include <cmath>

#include "ui/toolkit/KivFonts.h"

namespace
{
constexpr juce::uint32 light = KivMpeSliderComponent::lightColour;

// Turns a centre line into a filled 6-pixel band with rounded ends. The track and the arc are
// therefore filled rather than stroked.
juce::Path strokeOutline (const juce::Path& centreLine)
{
    juce::Path outline;
    juce::PathStrokeType (6.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (outline, centreLine);
    return outline;
}

// Returns the largest of red, green and blue as a 0 to 1 value. It serves as a rough brightness
// for telling a light colour from a dark one.
float brightestChannel (juce::Colour c) noexcept
{
    return (float) juce::jmax (c.getRed(), c.getGreen(), c.getBlue()) / 255.0f;
}
} // namespace

KivMpeSliderComponent::KivMpeSliderComponent (juce::String captionToShow)
    : juce::Slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox),
      caption (std::move (captionToShow)),
      shadow ({ { juce::Colour (0x46000000), 16, { 0, 18 }, 0 }, { juce::Colour (0x46000000), 6, { 0, 6 }, 0 } })
{
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setBufferedToImage (true);
    setRange (0.0, 1.0, 0.01);
}

void KivMpeSliderComponent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // isMouseOver(false) ignores child components. When the pointer is not over the knob, the
    // wheel event is simply dropped.
    if (isMouseOver (false))
        juce::Slider::mouseWheelMove (e, wheel);
}

juce::Point<float> KivMpeSliderComponent::knobCentre() const noexcept
{
    // Both from the width: the knob sits at the top of its box, the caption below it.
    const auto w = (float) getWidth();
    // For a 120-wide box the centre is (60, 60) whatever the height, leaving the rest of a taller
    // box for the caption.
    return { w * 0.5f, w * 0.5f };
}

float KivMpeSliderComponent::knobRadius() const noexcept
{
    // Based on the smaller side: a 120 × 160 box gives 0.32 × 120 = 38.4.
    return 0.32f * (float) juce::jmin (getWidth(), getHeight());
}

void KivMpeSliderComponent::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const float s = (float) juce::jmin (w, h);
    const auto centre = knobCentre();
    const float cx = centre.x, cy = centre.y;
    const float r = knobRadius();
    // p is the value's share of the range, 0 to 1, so the arc ends at startAngle + p × sweep. A
    // value of 0.5 ends halfway round the sweep.
    const auto p = (float) valueToProportionOfLength (getValue());

    g.setColour (juce::Colour (light));
    g.setFont (makeFont (18.0f, false, defaultTypefaceName));
    // The caption box starts 60 above the bottom and is 80 tall, so up to three centred lines may
    // run past the component's lower edge and be clipped there.
    g.drawFittedText (caption, juce::Rectangle<int> (0, h - 60, w, 80), juce::Justification::centredTop, 3);

    if (r > 0.0f)
    {
        juce::Path track;
        track.startNewSubPath (cx - 0.22654428f * s, cy + 0.2260037f * s);
        // The track follows the same circle as the arc, built from straight segments every 0.05
        // radians between two end points that scale with the box size. The guard on r skips it
        // when the box has no area.
        for (float a = startAngle + 0.05f; a < startAngle + sweep; a += 0.05f)
            track.lineTo (cx + r * std::sin (a), cy - r * std::cos (a));
        track.lineTo (cx + 0.22654428f * s, cy + 0.2260037f * s);
        g.setColour (juce::Colour (light).withAlpha ((juce::uint8) 0x33));
        g.fillPath (strokeOutline (track));
    }

    juce::Path arc;
    arc.addCentredArc (cx, cy, r, r, 0.0f, startAngle, p * sweep + startAngle, true);
    g.setColour (juce::Colour (light));
    g.fillPath (strokeOutline (arc));

    const auto a = findColour (juce::Slider::textBoxTextColourId);
    const auto b = findColour (juce::Slider::backgroundColourId);
    // The face lies 9 pixels inside the arc's radius, so the value band shows around it; with r =
    // 38.4 the face radius is 29.4.
    const float faceRadius = r - 9.0f;
    juce::Path face;
    face.addEllipse (cx - faceRadius, cy - faceRadius, 2.0f * faceRadius, 2.0f * faceRadius);
    g.setColour (a.interpolatedWith (b, 0.5f));
    g.fillPath (face);
    shadow.render (g, face);

    const float r2 = r - 9.5f;
    // The gradient ends are chosen by whether the text colour is darker than the background, so
    // the face shading suits both light and dark colour schemes.
    const bool darkOnLight = brightestChannel (a) < brightestChannel (b);
    const float top = darkOnLight ? 0.9f : 0.8f;
    const float bottom = darkOnLight ? 0.7f : 0.9f;
    g.setGradientFill (juce::ColourGradient (a.interpolatedWith (b, top).withMultipliedSaturation (0.9f), 0.0f, cy - r2,
                                             a.interpolatedWith (b, bottom).withMultipliedSaturation (0.9f), 0.0f, cy + r2, false));
    g.fillEllipse (cx - r2, cy - r2, 2.0f * r2, 2.0f * r2);

    // The rim is drawn at the face radius, just outside the gradient fill, which is half a pixel
    // smaller.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x99ffffff), 0.0f, cy - r2, juce::Colour (0x99121212), 0.0f, cy + r2, false));
    g.drawEllipse (cx - faceRadius, cy - faceRadius, 2.0f * faceRadius, 2.0f * faceRadius, 1.0f);
}
