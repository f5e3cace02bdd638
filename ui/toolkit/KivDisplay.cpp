/*
 * Keeps the strings the readout draws and refreshes them on a 100 ms timer. The callback methods
 * only record an id and value, or two lines of text, and set a dirty flag. The next tick turns a
 * recorded id and value into name and value text through the processor's parameter map, and it
 * also polls the program name. paint draws a one-line or a three-line layout over a tinted plate
 * with an inner shadow and a speckle overlay.
 */
#include "ui/toolkit/KivDisplay.h"

#include "processor/KivCore.h"
#include "ui/toolkit/KivFonts.h"
#include "ui/toolkit/KivTextures.h"
#include "ui/toolkit/StackShadow.h"

KivDisplay::KivDisplay (KivCore& processorToUse)
    : processor (processorToUse)
{
    setOpaque (true);
    // Neither the readout nor its children take mouse clicks, so clicks reach whatever lies
    // beneath it.
    setInterceptsMouseClicks (false, false);
    overlay = KivTextures::speckleOverlay();
    startTimer (100);
}

KivDisplay::~KivDisplay()
{
    stopTimer();
}

void KivDisplay::showParameter (juce::String id, float newValue)
{
    parameterId = id;
    value = newValue;
    dirty = true;
}

void KivDisplay::showText (juce::String firstLine, juce::String secondLine)
{
    // Clearing the id stops the timer from overwriting these two lines, and updateParameter
    // ignores non-empty ids until showParameter is called again.
    parameterId = {};
    nameText = firstLine + ":";
    valueText = secondLine;
    dirty = true;
}

void KivDisplay::updateParameter (juce::String id, float newValue)
{
    if (id != parameterId)
        return;
    value = newValue;
    dirty = true;
}

void KivDisplay::timerCallback()
{
    if (dirty)
    {
        dirty = false;
        if (parameterId.isNotEmpty())
        {
            auto& parameters = processor.getParams().parametersById;
            // An id missing from the map leaves the previous text in place, though the readout
            // still repaints.
            juce::AudioProcessorParameter* parameter = parameters.contains (parameterId) ? parameters[parameterId] : nullptr;
            if (parameter != nullptr)
            {
                // The value text is limited to 20 characters and the name to 50, both formatted by
                // the parameter itself.
                valueText = parameter->getText (value, 20);
                nameText = parameter->getName (50) + ":";
            }
        }
        repaint();
    }

    // The program name is written by preset loads and host restores on other threads: copy it whole.
    const auto current = processor.getParams().programName.get();
    if (current != programName)
    {
        programName = current;
        repaint();
    }
}

void KivDisplay::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const juce::Colour background (0xff1c1c1e);
    g.fillAll (background);

    const auto tinted = juce::Colour (0xff779966).interpolatedWith (background, 0.1f);
    // Scales a channel by about 1/1.1 and truncates the result, so 100 becomes 90.
    const auto darker = [] (juce::uint8 c)
    { return (juce::uint8) ((float) c * 0.9090909f); };
    const juce::Colour plate (darker (tinted.getRed()), darker (tinted.getGreen()), darker (tinted.getBlue()), tinted.getAlpha());
    g.setColour (plate);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 2.0f);

    juce::Path edge;
    edge.addRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 1.0f);
    StackShadow shadow;
    shadow.colour = juce::Colour (0x35000000);
    shadow.offset = { 0, 0 };
    shadow.radius = 16;
    shadow.spread = 6;
    // Darkens the plate inward from its rounded border.
    shadow.drawInnerForPath (g, edge);

    g.setColour (juce::Colour (0xff333231));
    const auto font = [] (float size)
    {
        auto f = makeFont (size, true, defaultTypefaceName);
        f.setHorizontalScale (0.9f);
        return f;
    };

    if (h < tallLayoutHeight)
    {
        g.setFont (font (14.0f));
        // Before any parameter or text has been chosen, the name slot shows the program name.
        const auto left = nameText.isEmpty() ? programName : nameText.toUpperCase();
        // The name takes 60% of the width from x 10, and the value is right-aligned from 66% of
        // the width; at w 300 the name spans 10..190 and the value spans 198..287.
        g.drawText (left, juce::Rectangle<int> (10, -1, (int) ((float) w * 0.6f), h), juce::Justification::centredLeft, false);
        g.drawText (valueText, juce::Rectangle<int> ((int) ((float) w * 0.66f), -1, (int) ((float) w * 0.33f - 10.0f), h),
                    juce::Justification::centredRight, false);
    }
    else
    {
        g.setFont (font (20.0f));
        g.drawText (programName, juce::Rectangle<int> (10, 5, w - 20, 100), juce::Justification::topLeft, false);
        g.setFont (font (14.0f));
        g.drawText (nameText.toUpperCase(), juce::Rectangle<int> (10, 30, w - 20, 100), juce::Justification::topLeft, false);
        g.setFont (font (21.0f));
        g.drawText (valueText, juce::Rectangle<int> (10, 47, w - 20, 100), juce::Justification::topRight, false);
    }

    if (overlay.isValid())
    {
        // Tiles the speckle texture at 8% opacity over everything; this is skipped when the image
        // is null.
        g.setTiledImageFill (overlay, 0, 0, 0.08f);
        g.fillRect (getLocalBounds());
    }
}
