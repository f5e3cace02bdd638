#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Output level meter: two horizontal bars, left channel above right. The panel's timer writes the
    levels (0..1) and repaints. */
class KivMeterComponent : public juce::Component
{
public:
    KivMeterComponent();

    float leftLevel = 0.0f;
    float rightLevel = 0.0f;

    void mouseExit (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivMeterComponent)
};
