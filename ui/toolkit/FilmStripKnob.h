#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/toolkit/KivSetOnDisplay.h"

class KivShowOnDisplayCallback;

/** Small vertical switch with two or three positions; a click (press and release within 4 pixels)
    steps it to the next position, a longer movement drags it like a slider. */
class FilmStripKnob : public juce::Slider, public KivSetOnDisplay
{
public:
    FilmStripKnob();
    ~FilmStripKnob() override;

    /** Number of positions, set by the owner (2 or 3). With fewer than 2 the switch shows its only
        position and a click changes nothing. */
    int numSteps = 0;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void setShowOnDisplayCallback (KivShowOnDisplayCallback* callback) override { showOnDisplayCallback = callback; }

private:
    KivShowOnDisplayCallback* showOnDisplayCallback = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilmStripKnob)
};
