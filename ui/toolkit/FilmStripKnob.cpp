#include "ui/toolkit/FilmStripKnob.h"

#include "ui/toolkit/KivShowOnDisplayCallback.h"
#include "ui/toolkit/KivWidgetMaths.h"
#include "ui/toolkit/StackShadow.h"

FilmStripKnob::FilmStripKnob()
{
    setViewportIgnoreDragFlag (true);
}

// The slider owns its text box; deleting children here as well would delete it twice when the
// owner never switched the text box off.
FilmStripKnob::~FilmStripKnob() = default;

void FilmStripKnob::mouseEnter (const juce::MouseEvent& e)
{
    juce::Slider::mouseEnter (e);
    if (showOnDisplayCallback != nullptr)
        showOnDisplayCallback->showOnDisplay (this);
}

void FilmStripKnob::mouseUp (const juce::MouseEvent& e)
{
    if (e.getDistanceFromDragStart() <= 4 && isEnabled() && numSteps >= 2)
    {
        // Set while the press's drag is still open, so the step belongs to its change gesture.
        setValue (KivWidgetMaths::switchNextValue (getValue(), numSteps), juce::sendNotificationSync);
    }

    // Always released: the drag and the bound parameter's gesture end with the mouse button.
    juce::Slider::mouseUp (e);
}

void FilmStripKnob::paint (juce::Graphics& g)
{
    const auto h = (float) getHeight();
    const auto ty = KivWidgetMaths::switchThumbTop (getValue(), numSteps, h);

    g.setColour (juce::Colour (0xff454545));
    g.fillRoundedRectangle (0.0f, 0.0f, 15.0f, h, 7.5f);
    g.setColour (juce::Colour (0xff121212));
    g.fillRoundedRectangle (1.0f, 1.0f, 13.0f, h - 2.0f, 7.5f);

    g.setColour (juce::Colour (0xffaaaaaa));
    g.fillEllipse (1.0f, ty + 1.0f, 13.0f, 13.0f);

    juce::Path thumb;
    thumb.addEllipse (2.0f, ty + 2.0f, 11.0f, 11.0f);
    StackShadow shadow;
    shadow.colour = juce::Colour (0x66000000);
    shadow.offset = { 0, 3 };
    shadow.radius = 10;
    shadow.drawForPath (g, thumb);

    juce::ColourGradient face (juce::Colour (0xff898989), 0.0f, ty, juce::Colour (0xff898989), 15.0f, ty + 15.0f, false);
    face.addColour (0.5, juce::Colour (0xffaaaaaf));
    g.setGradientFill (face);
    g.fillPath (thumb);
}
