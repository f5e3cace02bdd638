/*
 * Loads the built VST3 through PluginHost at the given rate and block size; on failure it records
 * the host's error and returns null.
 */
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "hosting/PluginHost.h"

/** The built VST3, loaded through JUCE's VST3 hosting. */
inline std::unique_ptr<juce::AudioPluginInstance> loadBuiltVst3 (double sampleRate = 48000.0, int blockSize = 512)
{
    juce::String error;
    auto plugin = PluginHost::loadPlugin (juce::File (LUMORA_VST3_PATH), sampleRate, blockSize, error);
    EXPECT_NE (plugin, nullptr) << error;
    return plugin;
}
