#pragma once

#include <cstdint>

#include "engine/OscillatorBank.h"
#include "engine/VoiceFilterBank.h"
#include "engine/VoiceParameters.h"

/** The voices' per-sample state, one lane per voice, so their control parts (envelope, glide,
    pitch, gate ramp, cutoff control), mixes and amplifiers run side by side in SIMD lanes. Rows
    follow the filter bank's: a sample's values for the amplifiers wait in its row until its
    filters have run. Audio thread only, except the set-up calls of the voices. */
struct VoiceLanes
{
    static constexpr int width = 16; // 12 voices, padded to whole vectors
    static constexpr int maxRows = VoiceFilterBank::maxRows;

    // Amplifier state: the gain follower (its time 4 samples at 44.1 kHz, or 800 under MPE).
    alignas (64) float gain[width];
    alignas (64) float gainWeight[width];
    alignas (64) float gainNorm[width];
    alignas (64) float velocity[width];
    alignas (64) float pressure[width];
    alignas (64) std::int32_t gainForMpe[width]; // 1 where the follower has the MPE time
    alignas (64) std::int32_t snapVolume[width]; // 1 where the next sample jumps to its gain
    float sampleRate;

    // Control state: each voice's envelope (its level in double), glide, bend and cutoff
    // smoothers, gate ramp, note pitch and drift factors.
    alignas (64) double envelopeLevel[width];
    alignas (64) std::int64_t envelopeState[width]; // Envelope::attack .. Envelope::idle
    alignas (64) float glidePitch[width];
    alignas (64) float glideStep[width];
    alignas (64) float bend[width];
    alignas (64) float cutoff[width];
    alignas (64) float rampLevel[width];
    alignas (64) std::int32_t rampActive[width];
    alignas (64) float notePitch[width];
    alignas (64) float retuning[width];
    alignas (64) float driftPitch[width];
    alignas (64) float driftAttack[width];
    alignas (64) float driftDecay[width];
    alignas (64) float driftRelease[width];
    float envelopeTimeScale;
    float smootherWeight, smootherNorm; // the bend and cutoff followers
    float rampRise, rampFall;

    // This run, each voice's calibration.
    alignas (64) float attackFactor[width];
    alignas (64) float decayFactor[width];
    alignas (64) float releaseFactor[width];
    alignas (64) float detuneOffset[width];
    alignas (64) float cutoffOffset[width];
    alignas (64) float panLeft[width];
    alignas (64) float panRight[width];

    // This sample, from each running voice's own part: its note's expression.
    alignas (64) float notePitchBend[width]; // the note's own pitch offset
    alignas (64) float cutoffExpression[width];

    // This sample: each sounding voice's pitch, pulse width and filter control, and which voices
    // sound.
    alignas (64) float pitch[width];
    alignas (64) float pulseWidth[width];
    alignas (64) float cv[width];
    std::uint32_t sounding;

    // Per row, from each sounding voice's first part.
    alignas (64) float envelope[maxRows][width];
    alignas (64) float expression[maxRows][width];
    alignas (64) float ramp[maxRows][width];
    std::uint32_t filtering[maxRows]; // voices whose filters ran in the row
    bool stereo[maxRows];

    /** Everything zero, at 44.1 kHz. */
    VoiceLanes() noexcept;

    /** The rate and what follows from it for every lane: envelope time scale, ramp steps and the
        bend and cutoff followers (each voice resets its own lane's state). */
    void setSampleRate (float rate) noexcept;

    /** A one-pole follower's weight and norm for a time in samples at 44.1 kHz, at a rate. */
    struct Follower
    {
        float weight, norm;
    };
    static Follower follower (float timeAt44k, float rate) noexcept
    {
        const float weight = timeAt44k * rate / 44100.0f;
        return { weight, 1.0f / (weight + 1.0f) };
    }

    /** One sample of every awake voice's control part, side by side: envelopes for the awake
        voices; then, for the running ones (awake, ramp not silent, engine on), glide, bend,
        pitch, pulse width, gate ramp and cutoff control. The running voices sound in this row.
        The voices have filled their calibration (once per run) and this sample's note
        expression first. */
    struct Control
    {
        std::uint32_t awake, held, running;
    };
    void control (int row, const VoiceParameters& parameters, const Control& voices) noexcept;

    /** The follower's weight and norm for a time (in samples at 44.1 kHz) at the lanes' rate. */
    void setGainTime (int voice, float timeAt44k) noexcept;

    /** The amplifiers of one row: filter outputs of the bank's row in, each voice's two outputs
        out (left and right, one lane per voice; lanes of voices that did not filter are zero). */
    struct Amplifiers
    {
        bool mpe, vcaMode;
        float velocityToVolume;
    };
    void amplify (int row, const VoiceFilterBank& filters, const Amplifiers& settings, float* left, float* right) noexcept;

    /** The sounding voices' oscillators mixed (main, and count unison ones spread left and right
        when stereo) into their filter inputs, queued in the filter bank's open row. */
    void mix (int row, const float* oscillatorOutputs, VoiceFilterBank& filters, int count, float spread, float resonance) noexcept;
};
