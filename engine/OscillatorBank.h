#pragma once

#include <cstdint>

#include "engine/StepCorrector.h"
#include "engine/VoiceParameters.h"

/** The oscillators of one voice (lane 0 the main one, lanes 1..7 the unison ones) held side by
    side, so one sample of all of them is computed in SIMD lanes. Each lane runs exactly the
    arithmetic of one Dco; lanes not advanced in a sample keep their state untouched. The rare
    band-limited step inserts run lane by lane. Audio thread only, except the set-up calls. */
class OscillatorBank
{
public:
    static constexpr int size = 8;

    /** Draws the lanes' noise seeds and start phases from the shared source: lanes 1..7 first,
        then lane 0 (the order the voice has always drawn them in). */
    explicit OscillatorBank (float sampleRate) noexcept;

    void setSampleRate (float rate) noexcept;

    /** Every lane forgets its cached frequency and re-aligns its sub-oscillator; the main phases
        run on. */
    void resetForNote() noexcept;

    /** Advances lanes 0..count-1 by one sample at pitches[lane] (semitones, 69 = 440 Hz) and
        writes their samples to out[lane]; count is 1..size. With more than one lane, pitches and
        out hold size values each (the lanes beyond count are computed and thrown away); lane 0
        alone runs plain scalar code and touches only pitches[0] and out[0]. */
    void process (const float* pitches, int count, float envelope, const VoiceParameters::Oscillator& settings, float* out) noexcept;

    float getFrequency (int lane) const noexcept { return lanes.frequency[lane]; }
    float getPhase (int lane) const noexcept { return lanes.phase[lane]; }

    /** The instruction set the dispatch chose for this processor (e.g. "AVX2"). */
    static const char* simdTargetName() noexcept;

    /** One source's pending step corrections for every lane (see StepCorrector), all lanes at
        one shared index, so a sample reads and clears one row. A lane skipped while the others
        run is parked: its column stays as it was and is turned round to the shared index when
        the lane runs again. */
    struct alignas (64) Ring
    {
        float slots[StepCorrector::taps][size];
        std::int32_t index = 0;
        std::uint32_t parked = 0;
        std::int32_t parkedAt[size];
        // While lane 0 runs alone its column lives here, in one piece, with an index of its own
        // (the shared index stands still meanwhile).
        float solo[StepCorrector::taps];
        std::int32_t soloIndex = 0;
        bool soloed = false;
    };

    struct alignas (64) Lanes
    {
        float phase[size], subPhase[size];
        float cachedPitch[size], frequency[size];
        float pulseStep[size], subStep[size]; // frequency / rate, and half of it for the sub
        float pulsePolarity[size], subPolarity[size];
        std::uint32_t random[size];
        Ring pulse, saw, sub;
        float sampleRate = 44100.0f;
        float invSampleRate = 1.0f / 44100.0f;
        const float* stepTable = nullptr;
    };

private:
    Lanes lanes;
};
