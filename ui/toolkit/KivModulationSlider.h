#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/toolkit/KivSetOnDisplay.h"

class KivShowOnDisplayCallback;

/** Pitch or modulation wheel: a flat bar with a thumb that is tallest at the centre. The pitch
    wheel (returnToCentre) springs back to 0.5 on release; the MPE look draws both hollow. */
class KivModulationSlider : public juce::Slider, public KivSetOnDisplay
{
public:
    KivModulationSlider();

    juce::Colour accentColour{ 0xff999999 };
    juce::Colour backgroundColour{ 0xff1c1c1e };
    bool returnToCentre = false;
    bool mpeLook = false;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void setShowOnDisplayCallback (KivShowOnDisplayCallback* callback) override { showOnDisplayCallback = callback; }

private:
    void announce();

    KivShowOnDisplayCallback* showOnDisplayCallback = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivModulationSlider)
};
