/*
 * Implements the wheel as a 0..1 slider dragged vertically, with a drag sensitivity that follows
 * its height. It reports itself to the show-on-display callback on hover and on every drag. It
 * paints a bar whose thumb size and position come from KivWidgetMaths.
 */
#include "ui/toolkit/KivModulationSlider.h"

#include "ui/toolkit/KivShowOnDisplayCallback.h"
#include "ui/toolkit/KivWidgetMaths.h"

KivModulationSlider::KivModulationSlider()
{
    // An interval of 1e-7 makes the range effectively continuous.
    setRange (0.0, 1.0, 0.0000001);
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    // This is only a starting value; resized replaces it based on the height.
    setMouseDragSensitivity (200);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
}

void KivModulationSlider::announce()
{
    if (showOnDisplayCallback != nullptr)
        showOnDisplayCallback->showOnDisplay (this);
}

void KivModulationSlider::mouseEnter (const juce::MouseEvent& e)
{
    juce::Slider::mouseEnter (e);
    announce();
}

void KivModulationSlider::mouseDrag (const juce::MouseEvent& e)
{
    // A disabled wheel does not move, yet it still reports itself to the display.
    if (isEnabled())
        juce::Slider::mouseDrag (e);
    announce();
}

void KivModulationSlider::mouseUp (const juce::MouseEvent& e)
{
    juce::Slider::mouseUp (e);
    // setValue notifies listeners, so the attachment and display see the spring-back like any
    // other change.
    if (returnToCentre)
        setValue (0.5);
}

void KivModulationSlider::resized()
{
    juce::Slider::resized();
    setMouseDragSensitivity (KivWidgetMaths::wheelDragSensitivity (getHeight()));
}

void KivModulationSlider::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto v = getValue();

    if (mpeLook)
    {
        // In the MPE look the body is a darkened background edged with a half-transparent accent,
        // and the thumb below is only outlined.
        const auto body = KivWidgetMaths::scaled (KivWidgetMaths::scaled (backgroundColour, 0.9090909f), 0.98039216f);
        g.setColour (body);
        g.fillRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, 2.0f);
        g.setColour (accentColour.withAlpha ((juce::uint8) 0x80));
        g.drawRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, 2.0f, 2.0f);
    }
    else
    {
        // The normal body is 80% of the way from the accent colour to the background.
        g.setColour (accentColour.interpolatedWith (backgroundColour, 0.8f));
        g.fillRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, 1.0f);
    }

    const auto t = KivWidgetMaths::wheelThumbHeight (v);
    const auto y = KivWidgetMaths::wheelThumbTop (v, h);
    if (mpeLook)
    {
        g.setColour (accentColour.withAlpha ((juce::uint8) 0x99));
        g.drawRoundedRectangle (3.0f, y, w - 6.0f, t, 1.0f, 1.0f);
    }
    else
    {
        g.setColour (accentColour);
        g.fillRoundedRectangle (3.0f, y, w - 6.0f, t, 1.0f);
    }
}
