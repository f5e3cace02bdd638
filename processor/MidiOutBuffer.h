#pragma once

#include <cstdint>

#include <juce_audio_basics/juce_audio_basics.h>

/** Note events collected for the host's MIDI output, with a running sample counter. */
struct MidiOutBuffer
{
    juce::MidiBuffer events;
    std::int64_t sampleCounter = 0;
};
