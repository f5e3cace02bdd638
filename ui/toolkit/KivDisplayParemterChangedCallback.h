#pragma once

#include <juce_core/juce_core.h>

/** What the parameter readout accepts from controls and their bindings. */
class KivDisplayParemterChangedCallback
{
public:
    virtual ~KivDisplayParemterChangedCallback() = default;

    /** Show this parameter with this value from now on. */
    virtual void showParameter (juce::String parameterId, float value) = 0;

    /** Show two free lines of text instead of a parameter. */
    virtual void showText (juce::String firstLine, juce::String secondLine) = 0;

    /** A parameter's value changed; taken only when it is the one being shown. */
    virtual void updateParameter (juce::String parameterId, float value) = 0;
};
