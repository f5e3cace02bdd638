/*
 * A code-drawn vertical fader whose drag behaviour is decided per gesture. mouseDown stores the
 * starting value and clears the drag mode, and mouseDrag picks fine or ordinary mode from the
 * offset since the press. Fine mode recomputes the value from the stored start and the whole
 * horizontal offset, so it never accumulates rounding. paint places the thumb from the value and
 * travel.
 */
#include "ui/toolkit/ImageSlider.h"

#include <cmath>

#include "ui/toolkit/KivShowOnDisplayCallback.h"
#include "ui/toolkit/KivWidgetMaths.h"
#include "ui/toolkit/StackShadow.h"

ImageSlider::ImageSlider()
{
    setViewportIgnoreDragFlag (true);
    setBufferedToImage (true);
}

void ImageSlider::mouseEnter (const juce::MouseEvent& e)
{
    juce::Slider::mouseEnter (e);
    if (showOnDisplayCallback != nullptr)
        showOnDisplayCallback->showOnDisplay (this);
}

void ImageSlider::mouseDown (const juce::MouseEvent& e)
{
    juce::Slider::mouseDown (e);
    // Stored after the base class handles the press, so fine mode starts from the value the press
    // left.
    valueAtMouseDown = (float) getValue();
    dragMode = undecided;
}

void ImageSlider::mouseDrag (const juce::MouseEvent& e)
{
    const auto offset = e.position - e.mouseDownPosition;
    const int dx = juce::roundToInt (offset.x);
    const int dy = juce::roundToInt (offset.y);

    // Fine mode needs the vertical offset to round to 0 while the horizontal offset exceeds 10 px.
    // For example, offset (12, 0.4) goes fine and (12, 1) goes ordinary. Once fine, the drag stays
    // fine until the next press.
    if (dragMode == fine || (dragMode == undecided && dy == 0 && std::abs (dx) > 10))
    {
        dragMode = fine;
        if (isEnabled())
            setValue (KivWidgetMaths::faderFineValue (valueAtMouseDown, dx, numSteps, getMinimum(), getMaximum()),
                      juce::sendNotificationSync);
        return;
    }

    // Within 10 px both ways the mode stays undecided, so a drag can still turn fine later even
    // though the base slider has already moved the value.
    if (std::abs (dx) > 10 || std::abs (dy) > 10)
        dragMode = ordinary;

    if (! isEnabled())
        return;

    juce::Slider::mouseDrag (e);
    if (e.mods.isShiftDown() && numSteps > 0)
        setValue (KivWidgetMaths::faderSnap (getValue(), numSteps), juce::sendNotificationSync);
}

void ImageSlider::paint (juce::Graphics& g)
{
    // The thumb top y comes from the value over the travel. The track runs from y = 9 for travel +
    // 6 px, and the thumb body is 16 px tall from y + 4.
    const auto y = KivWidgetMaths::faderThumbTop (getValue(), getMinimum(), getMaximum(), travel);

    StackShadow shadow;
    shadow.colour = juce::Colour (0x66000000);
    shadow.offset = { 4, 4 };
    shadow.radius = 6;
    juce::Path thumbShadow;
    thumbShadow.addRectangle (8.0f, y + 4.0f, 32.0f, 16.0f);
    shadow.drawForPath (g, thumbShadow);

    shadow.offset = { 0, 0 };
    shadow.radius = 10;
    juce::Path trackShadow;
    trackShadow.addRectangle (21.0f, 9.0f, 6.0f, travel + 6.0f);
    shadow.drawForPath (g, trackShadow);

    g.setColour (juce::Colour (0xff232323));
    g.fillRoundedRectangle (21.0f, 9.0f, 6.0f, travel + 6.0f, 2.0f);
    g.setColour (juce::Colour (0xff010101));
    g.fillRoundedRectangle (22.0f, 10.0f, 4.0f, travel + 4.0f, 2.0f);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff666666), 8.0f, y, juce::Colour (0xff444444), 40.0f, y + 16.0f, true));
    g.fillRoundedRectangle (8.0f, y + 4.0f, 32.0f, 16.0f, 2.0f);

    juce::ColourGradient face (juce::Colour (0xff222222), 8.0f, y, juce::Colour (0xff222222), 40.0f, y + 16.0f, false);
    face.addColour (0.5, juce::Colour (0xff343333));
    g.setGradientFill (face);
    g.fillRoundedRectangle (9.0f, y + 5.0f, 30.0f, 14.0f, 2.0f);

    juce::ColourGradient line (juce::Colour (0xffdddddd), 8.0f, y, juce::Colour (0xffdddddd), 40.0f, y + 16.0f, false);
    line.addColour (0.5, juce::Colour (0xffaaaaaa));
    g.setGradientFill (line);
    g.fillRect (9.0f, y + 11.0f, 30.0f, 2.0f);
}
