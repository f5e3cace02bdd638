/*
 * Checks that the AAX plug-in ID reported for a main bus configuration ignores the input and
 * output layouts and changes only with the AudioSuite flag.
 */
#include <gtest/gtest.h>

#include "processor/KivAAXClientExtensions.h"

TEST (AAXClientExtensions, PluginIdDependsOnlyOnAudioSuiteFlag)
{
    KivAAXClientExtensions extensions;
    // Four layouts, giving all sixteen input and output pairs.
    const juce::AudioChannelSet sets[] = { juce::AudioChannelSet::disabled(), juce::AudioChannelSet::mono(),
                                           juce::AudioChannelSet::stereo(), juce::AudioChannelSet::create5point1() };
    for (const auto& in : sets)
        for (const auto& out : sets)
        {
            EXPECT_EQ (extensions.getPluginIDForMainBusConfig (in, out, false), 0x78636161); // "xcaa"
            EXPECT_EQ (extensions.getPluginIDForMainBusConfig (in, out, true), 0x78796161);  // "xyaa"
        }
}
