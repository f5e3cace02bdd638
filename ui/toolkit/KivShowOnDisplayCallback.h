#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Told by a display-aware control when the pointer enters it. */
class KivShowOnDisplayCallback
{
public:
    virtual ~KivShowOnDisplayCallback() = default;

    /** Asks that the entered control's parameter be shown; implementations may ignore the argument. */
    virtual void showOnDisplay (juce::Slider* control) = 0;
};
