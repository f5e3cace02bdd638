#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/toolkit/KivDisplayParemterChangedCallback.h"

class KivCore;

/** The parameter readout: shows the name and value text of the parameter last pointed at or
    changed, and the current program name. Protocol calls only store; the lookup and the repaint
    happen on its own 100 ms timer. */
class KivDisplay : public KivDisplayParemterChangedCallback,
                   public juce::Component,
                   public juce::Timer
{
public:
    explicit KivDisplay (KivCore& processor);
    ~KivDisplay() override;

    void showParameter (juce::String parameterId, float value) override;
    void showText (juce::String firstLine, juce::String secondLine) override;
    void updateParameter (juce::String parameterId, float value) override;

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    /** The upper line as stored (drawn upper-cased), the lower line and the program name shown. */
    const juce::String& getNameText() const noexcept { return nameText; }
    const juce::String& getValueText() const noexcept { return valueText; }
    const juce::String& getProgramName() const noexcept { return programName; }

    /** Heights below this use the one-line layout. */
    static constexpr int tallLayoutHeight = 31;

private:
    juce::String valueText;
    juce::String nameText;
    juce::String programName;
    bool dirty = false;
    juce::String parameterId;
    float value = 0.0f;
    KivCore& processor;
    juce::Image overlay;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivDisplay)
};
