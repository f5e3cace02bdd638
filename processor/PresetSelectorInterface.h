#pragma once

#include <juce_core/juce_core.h>

/** The processor's preset entry: presets folder, current preset path, loading a preset from its text. */
class PresetSelectorInterface
{
public:
    virtual ~PresetSelectorInterface() = default;

    virtual juce::String getPresetsDirectory() = 0;
    virtual juce::String getCurrentPresetPath() = 0;
    /** Applies a preset's text; text that is no program document changes nothing (not even the
        current preset path) and is reported through presetRefused. */
    virtual void loadPreset (juce::String presetText, juce::String fullPath, juce::String presetName) = 0;

    /** A preset that was not loaded, and why, for whoever shows it to the user. */
    virtual void presetRefused (const juce::String& fullPath, const juce::String& reason)
    {
        juce::ignoreUnused (fullPath, reason);
    }
};
