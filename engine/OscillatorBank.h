#pragma once

#include <cstdint>

#include "engine/StepCorrector.h"
#include "engine/VoiceParameters.h"

/** The oscillators of all 12 voices (each voice's main one and its seven unison ones) held side
    by side, so one sample of every sounding oscillator is computed in SIMD lanes. Oscillator j of
    voice v sits in lane j * 12 + v: the main oscillators share the first lanes, so voices without
    unison fill one vector. Each lane runs exactly the arithmetic of one Dco; lanes not queued for
    a sample keep their state untouched. The rare band-limited step inserts run lane by lane.
    Audio thread only, except the set-up calls. */
class OscillatorBank
{
public:
    static constexpr int numVoices = 12;
    static constexpr int perVoice = 8;
    static constexpr int size = numVoices * perVoice;

    static constexpr int lane (int voice, int oscillator) noexcept { return oscillator * numVoices + voice; }

    /** A set of lanes. */
    struct LaneBits
    {
        std::uint64_t word[2] = {};

        void set (int lane) noexcept { word[lane >> 6] |= std::uint64_t (1) << (lane & 63); }

        /** Adds bits (at most 32) as lanes first, first + 1 and so on. */
        void add (std::uint32_t bits, int first) noexcept
        {
            const int shift = first & 63;
            word[first >> 6] |= std::uint64_t (bits) << shift;
            if (shift > 32 && (first >> 6) == 0)
                word[1] |= std::uint64_t (bits) >> (64 - shift);
        }
        bool any() const noexcept { return (word[0] | word[1]) != 0; }

        /** The n (at most 32) bits from lane first on, first a multiple of n. */
        std::uint32_t group (int first, int n) const noexcept
        {
            const std::uint64_t w = word[first >> 6] >> (first & 63);
            return (std::uint32_t) (n >= 32 ? w : w & ((std::uint64_t (1) << n) - 1));
        }
    };

    /** Set-up only; every voice draws its lanes' seeds with seedVoice. */
    explicit OscillatorBank (float sampleRate) noexcept;

    /** Draws a voice's noise seeds and start phases from the shared source: oscillators 1..7
        first, then the main one (the order a voice has always drawn them in). */
    void seedVoice (int voice) noexcept;

    /** The rate every lane runs at (each voice then resets its lanes with resetForNote). */
    void setSampleRate (float rate) noexcept;

    /** A voice's lanes forget their cached frequency and re-align their sub-oscillators; the main
        phases run on. */
    void resetForNote (int voice) noexcept;

    /** The pulse width of a sample: from the envelope, fixed or from the LFO. */
    static float pulseWidth (float envelope, const VoiceParameters::Oscillator& settings) noexcept;

    /** Queues a voice's oscillators 0..count-1 (count 1..8) for this sample, at pitches[j]
        (semitones, 69 = 440 Hz), all with the pulse width given. */
    void queue (int voice, const float* pitches, int count, float width) noexcept;

    /** Queues the voices in the set for this sample, all at once: oscillator 0 of voice v at
        pitch[v], its count unison oscillators spread around it by detune (as a voice spreads
        them), all at the voice's pulse width width[v]. pitch and width hold 16 values. */
    void queueVoices (std::uint32_t voices, const float* pitch, const float* width, int count, float detune) noexcept;

    /** Advances every queued lane by one sample and forgets the queue. */
    void process (const VoiceParameters::Oscillator& settings) noexcept;

    /** Oscillator j of a voice: its sample of the last process. */
    float output (int voice, int oscillator) const noexcept { return out[lane (voice, oscillator)]; }

    /** Every lane's sample of the last process, readable a whole vector past the last lane. */
    const float* outputs() const noexcept { return out; }

    float getFrequency (int voice, int oscillator) const noexcept { return lanes.frequency[lane (voice, oscillator)]; }
    float getPhase (int voice, int oscillator) const noexcept { return lanes.phase[lane (voice, oscillator)]; }

    /** The instruction set the dispatch chose for this processor (e.g. "AVX2"). */
    static const char* simdTargetName() noexcept;

    /** One source's pending step corrections for every lane (see StepCorrector), all lanes at
        one shared index, so a sample reads and clears one row. A lane skipped while others run is
        parked: its column stays as it was and is turned round to the shared index when the lane
        runs again. */
    struct alignas (64) Ring
    {
        float slots[StepCorrector::taps][size];
        std::int32_t index = 0;
        LaneBits parked;
        std::int32_t parkedAt[size];
    };

    struct alignas (64) Lanes
    {
        float phase[size], subPhase[size];
        float cachedPitch[size], frequency[size];
        float pulseStep[size], subStep[size]; // frequency / rate, and half of it for the sub
        float pulsePolarity[size], subPolarity[size];
        float pitch[size + 16], width[size + 16]; // this sample's, as queued (room for a whole vector past the last lane)
        std::uint32_t random[size];
        Ring pulse, saw, sub;
        float sampleRate = 44100.0f;
        float invSampleRate = 1.0f / 44100.0f;
        const float* stepTable = nullptr;
    };

private:
    Lanes lanes{}; // everything zero to start with
    alignas (64) float out[size + 16]{}; // room for a vector read from the last voice's lane
    LaneBits queued;
};
