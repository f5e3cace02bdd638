#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Finds a parameter of either tree by its ID; null when none has it. */
class ITreeStateWrapper
{
public:
    virtual juce::AudioParameterFloat* getParameter (const juce::String& parameterId) = 0;

protected:
    ~ITreeStateWrapper() = default;
};
