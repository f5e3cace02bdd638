#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/toolkit/KivSetOnDisplay.h"

class KivShowOnDisplayCallback;

/** Round knob with a pointer that sweeps about 150 degrees either side of straight up; the value
    (0..1) is shown in 2000 pointer positions. Buffered, so its shadow is blurred only on change. */
class KivKnobComponent : public juce::Slider, public KivSetOnDisplay
{
public:
    KivKnobComponent();

    /** Pointer angle in radians for a value, 0 = straight up. */
    static float pointerAngleFor (double value) noexcept;

    void mouseEnter (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void setShowOnDisplayCallback (KivShowOnDisplayCallback* callback) override { showOnDisplayCallback = callback; }

private:
    KivShowOnDisplayCallback* showOnDisplayCallback = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivKnobComponent)
};
