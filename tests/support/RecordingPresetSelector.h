#pragma once

#include <vector>

#include "processor/PresetSelectorInterface.h"

/** A preset selector that remembers what it was asked to load and takes each load as current. */
class RecordingPresetSelector : public PresetSelectorInterface
{
public:
    struct Load
    {
        juce::String text, path, name;
    };

    explicit RecordingPresetSelector (juce::File folder) : presetsFolder (std::move (folder)) {}

    juce::String getPresetsDirectory() override { return juce::File::addTrailingSeparator (presetsFolder.getFullPathName()); }
    juce::String getCurrentPresetPath() override { return currentPath; }

    void loadPreset (juce::String text, juce::String path, juce::String name) override
    {
        loads.push_back ({ text, path, name });
        currentPath = path;
    }

    void presetRefused (const juce::String& path, const juce::String& reason) override { refusals.push_back ({ {}, path, reason }); }

    juce::File presetsFolder;
    juce::String currentPath;
    std::vector<Load> loads;
    std::vector<Load> refusals; // the reason in place of the name
};
