/*
 * Paints both level bars on an opaque dark ground, each as a grey track with a lighter filled
 * part. The left bar starts at the top, the right one one pixel below half the height: for a
 * height of 20 it starts at y = 11.
 */
#include "ui/toolkit/KivMeterComponent.h"

#include "ui/toolkit/KivWidgetMaths.h"

KivMeterComponent::KivMeterComponent()
{
    setOpaque (true);
}

void KivMeterComponent::mouseExit (const juce::MouseEvent&)
{
    // Puts back the normal cursor when the pointer leaves, whatever cursor was set while it was
    // over the meter.
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void KivMeterComponent::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int r = getHeight() / 2;
    const int b = KivWidgetMaths::meterBarHeight (getHeight());

    g.fillAll (juce::Colour (0xff232323));
    g.setColour (juce::Colour (0xff353535));
    g.fillRect (0, 0, w, b);
    g.fillRect (0, r + 1, w, b);

    g.setColour (juce::Colour (0xff999999));
    g.fillRect (0, 0, KivWidgetMaths::meterBarLength (leftLevel, w), b);
    g.fillRect (0, r + 1, KivWidgetMaths::meterBarLength (rightLevel, w), b);
}
