#pragma once

#include <juce_core/juce_core.h>

/** The processor's preset entry: presets folder, current preset path, loading a preset from its text. */
class PresetSelectorInterface
{
public:
    virtual ~PresetSelectorInterface() = default;

    virtual juce::String getPresetsDirectory() = 0;
    virtual juce::String getCurrentPresetPath() = 0;
    virtual void loadPreset (juce::String presetText, juce::String fullPath, juce::String presetName) = 0;
};
