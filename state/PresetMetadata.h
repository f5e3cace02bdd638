#pragma once

#include <juce_core/juce_core.h>

/** One preset file as the browser sees it, and the descriptive data of the current program. */
struct PresetMetadata
{
    int index = -1;
    juce::String path;
    juce::String folder;
    juce::String name;
    juce::String soundbank;
    juce::String soundbankLabel;
    juce::String tags;
    juce::String author;
    juce::String description;
    bool favorite = false;
};
