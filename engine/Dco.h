#pragma once

#include <cstdint>

#include "engine/PulseGenerator.h"
#include "engine/SawGenerator.h"
#include "engine/VoiceParameters.h"

struct EngineState;

/** The voice oscillator: band-limited saw, pulse with width modulation, a square one octave down
    and white noise, mixed into one sample. */
class Dco
{
public:
    Dco (float sampleRate, EngineState& state) noexcept;

    void setSampleRate (float rate) noexcept;

    /** Forgets the cached frequency and re-aligns the sub-oscillator; the main phase runs on. */
    void resetForNote() noexcept;

    /** Adds one sample at a pitch in semitones (69 = 440 Hz) to out, with the sources, widths and
        levels the engine state holds now. */
    void process (float& out, float pitch, float envelope) noexcept;

    /** The same with those settings read once for the whole sample. */
    void process (float& out, float pitch, float envelope, const VoiceParameters::Oscillator& settings) noexcept;

    float getFrequency() const noexcept { return frequency; }
    float getPhase() const noexcept { return phase; }

private:
    EngineState& engineState;
    PulseGenerator pulse;
    SawGenerator saw;
    PulseGenerator sub;
    std::uint32_t random;
    float sampleRate;
    float phase = 0.0f;
    float subPhase = 0.0f;
    float cachedPitch = -1.0f;
    float frequency = 0.0f;
    float pulseStep = 0.0f; // frequency / rate, and for the sub-oscillator at half the frequency
    float subStep = 0.0f;
    float invSampleRate;
};
