#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The plug-in IDs the AAX format layer asks for: one for native processing, one for AudioSuite. */
class KivAAXClientExtensions
{
public:
    virtual ~KivAAXClientExtensions() = default;

    /** "xyaa" for AudioSuite, else "xcaa"; the channel sets do not matter. */
    virtual juce::int32 getPluginIDForMainBusConfig (const juce::AudioChannelSet& mainInput,
                                                     const juce::AudioChannelSet& mainOutput,
                                                     bool idForAudioSuite) const;

    static constexpr juce::int32 fourCharCode (const char (&code)[5]) noexcept
    {
        return (juce::int32) (((juce::uint32) (unsigned char) code[0] << 24) | ((juce::uint32) (unsigned char) code[1] << 16)
                              | ((juce::uint32) (unsigned char) code[2] << 8) | (juce::uint32) (unsigned char) code[3]);
    }
};
