#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/toolkit/KivSetOnDisplay.h"

class KivShowOnDisplayCallback;

/** Vertical fader. A press followed by a purely horizontal movement of more than 10 pixels adjusts
    the value finely (0.001 per pixel, divided by numSteps when set); any other movement is an
    ordinary slider drag, snapped to multiples of 1/numSteps while Shift is held. */
class ImageSlider : public juce::Slider, public KivSetOnDisplay
{
public:
    ImageSlider();

    /** Thumb travel in pixels between maximum (top) and minimum (bottom). */
    float travel = 0.0f;
    /** Divisions for Shift snapping and the fine-drag scale; 0 for none. */
    int numSteps = 0;

    enum DragMode
    {
        undecided = 0,
        fine = 1,
        ordinary = 2
    };
    int getDragMode() const noexcept { return dragMode; }

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void setShowOnDisplayCallback (KivShowOnDisplayCallback* callback) override { showOnDisplayCallback = callback; }

private:
    float valueAtMouseDown = 0.0f;
    int dragMode = undecided;
    KivShowOnDisplayCallback* showOnDisplayCallback = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageSlider)
};
