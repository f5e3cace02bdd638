/*
 * Draws the round knob in layers: a blurred drop shadow, a black rim, a lit outer ring, a darker
 * face, then a pointer line at the angle its value maps to. Every size is a fraction of the
 * shorter side, so the knob stays round in any bounds. Hovering reports the knob to its
 * show-on-display callback after the slider's own mouseEnter.
 */
#include "ui/toolkit/KivKnobComponent.h"

#include <cmath>

#include "ui/toolkit/KivShowOnDisplayCallback.h"
#include "ui/toolkit/KivWidgetMaths.h"
#include "ui/toolkit/StackShadow.h"

KivKnobComponent::KivKnobComponent()
{
    // Tells an enclosing Viewport not to scroll on drags that start here, so dragging turns the
    // knob.
    setViewportIgnoreDragFlag (true);
    setBufferedToImage (true);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
}

// The value is first quantised by knobStep and only then turned into an angle.
float KivKnobComponent::pointerAngleFor (double value) noexcept
{
    return KivWidgetMaths::knobPointerAngle (KivWidgetMaths::knobStep (value));
}

void KivKnobComponent::mouseEnter (const juce::MouseEvent& e)
{
    juce::Slider::mouseEnter (e);
    // Null until an attachment registers itself, so an unbound knob reports nothing.
    if (showOnDisplayCallback != nullptr)
        showOnDisplayCallback->showOnDisplay (this);
}

void KivKnobComponent::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // For bounds of 100 x 80, s = 80, giving a 64-pixel shadow ellipse and a 68.8-pixel rim, both
    // centred.
    const auto s = juce::jmin (w, h);
    const auto cx = w * 0.5f;
    const auto cy = h * 0.5f;

    juce::Path shadowPath;
    shadowPath.addEllipse (cx - 0.4f * s, cy - 0.4f * s, 0.8f * s, 0.8f * s);
    StackShadow shadow;
    shadow.colour = juce::Colour (0x55000000);
    shadow.offset = { 4, 4 };
    shadow.radius = 8;
    shadow.drawForPath (g, shadowPath);

    const auto d = 0.86f * s;
    const auto x = cx - 0.43f * s;
    const auto y = cy - 0.43f * s;
    g.setColour (juce::Colours::black);
    g.fillEllipse (x, y, d, d);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff6e6e6e), x, y, juce::Colour (0xff232323), x + d, y + d, true));
    g.fillEllipse (x + 1.0f, y + 1.0f, d - 2.0f, d - 2.0f);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff323232), x, y, juce::Colour (0xff121212), x + d, y + d, false));
    g.fillEllipse (x + 0.0645f * s, y + 0.0645f * s, 0.731f * s, 0.731f * s);

    const auto a = pointerAngleFor (getValue());
    const auto r = 0.3655f * s;
    const auto px = std::sin (a) * r;
    // The height is recovered from r² - px², which loses the sign of the cosine; jmax stops
    // rounding from producing a negative root.
    const auto py = std::sqrt (juce::jmax (0.0f, r * r - px * px));
    // Past about ±π/2 the pointer points below centre, so the tip is placed under cy; at a = 0, px
    // = 0 and the tip sits at cy - r.
    const bool down = a >= 1.57f || a <= -1.57f;
    const auto tipY = down ? cy + py : cy - py;
    const auto innerY = down ? cy + 0.3f * py : cy - 0.3f * py;
    g.setColour (juce::Colour (0xff888888));
    // The pointer runs from 30% of the radius out to the full radius, 3 pixels thick.
    g.drawLine (cx + 0.3f * px, innerY, cx + px, tipY, 3.0f);
}
