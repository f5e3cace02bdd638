/*
 * A vertical slider with no text box that keeps the display callback it is handed and calls it
 * with itself whenever the pointer enters.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/toolkit/KivSetOnDisplay.h"
#include "ui/toolkit/KivShowOnDisplayCallback.h"

/** The smallest display-aware control: a plain slider that reports pointer entry. */
class DisplayAwareSlider : public juce::Slider,
                           public KivSetOnDisplay
{
public:
    DisplayAwareSlider() : juce::Slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox) {}

    void setShowOnDisplayCallback (KivShowOnDisplayCallback* c) override { callback = c; }
    KivShowOnDisplayCallback* getShowOnDisplayCallback() const noexcept { return callback; }

    void mouseEnter (const juce::MouseEvent& e) override
    {
        /* The slider's own mouseEnter runs first; until a callback is set, entry reports nothing. */
        juce::Slider::mouseEnter (e);
        if (callback != nullptr)
            callback->showOnDisplay (this);
    }

private:
    KivShowOnDisplayCallback* callback = nullptr;
};
