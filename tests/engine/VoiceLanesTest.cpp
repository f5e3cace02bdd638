/*
 * Checks the per-voice lanes against the scalar Envelope, one voice at a time, and checks which
 * voices the lanes' control step is allowed to move. The first test runs twelve lanes and twelve
 * reference envelopes side by side through held, released and restruck notes and demands equal
 * levels, states and outputs, once on the baseline target and once on the widest SIMD target. The
 * second test passes three voice bitmasks, bit v standing for voice v, and checks that pitch,
 * ramp, cutoff and bend move only for voices in the last mask. Voices that are only in the first
 * two masks still step their envelope.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "engine/Envelope.h"
#include "engine/VoiceLanes.h"
#include "support/SimdTargets.h"

namespace
{
// The masks give one bit to each voice, so twelve voices use bits 0 to 11.
constexpr int numVoices = 12;
constexpr float rate = 48000.0f;

/** When voice v's note is held: released at a time of its own, struck again later. */
bool heldAt (int v, int t) { return t < 150 + 90 * v || t >= 2500 + 50 * v; }
// Voice 0 is released at sample 150 and struck again at 2500. Voice 11 is released at 150 + 990 =
// 1140 and struck again at 2500 + 550 = 3050. struckAt is true only on the first sample of that
// second hold.
bool struckAt (int v, int t) { return t == 2500 + 50 * v; }
} // namespace

// Every phase, the decay's two speeds, the sustain floor, the release's knee, idle, a fresh strike
// and a calibration change in mid-attack: each lane must step exactly as one envelope does.
TEST (VoiceLanes, ControlStepsEveryEnvelopeExactlyAsOneEnvelopeDoes)
{
    // The lambda runs once for each target, and the target's name is passed in.
    forBaselineAndWidestSimdTarget ([] (const std::string& target)
                                    {
        // Tags each failure with the target it happened on.
        SCOPED_TRACE (target);
        auto lanes = std::make_unique<VoiceLanes>();
        lanes->setSampleRate (rate);
        std::array<Envelope, numVoices> reference;
        for (int v = 0; v < numVoices; ++v)
        {
            reference[(size_t) v].setSampleRate (rate);
            // The drifts differ per voice: the attack drift is 0.95 for voice 0 and 0.994 for
            // voice 11. A lane that read another voice's values would therefore fail the
            // comparison.
            lanes->driftAttack[v] = 0.95f + 0.004f * (float) v;
            lanes->driftDecay[v] = 0.9f + 0.007f * (float) v;
            lanes->driftRelease[v] = 0.85f + 0.01f * (float) v;
            // With every factor at 1, each time is drift × parameter until the attack factors
            // change at sample 60.
            lanes->attackFactor[v] = lanes->decayFactor[v] = lanes->releaseFactor[v] = 1.0f;
            lanes->rampActive[v] = 1;
        }

        VoiceParameters parameters;
        // At 48 kHz, 0.001 s is 48 samples, so the phases play out well inside the spans that
        // heldAt gives.
        parameters.attackTime = 0.001f;
        parameters.decayTime = 0.002f;
        parameters.releaseTime = 0.001f;
        parameters.sustainLevel = 0.6f;

        // With 12 voices this is 0xFFF.
        const std::uint32_t all = (1u << numVoices) - 1u;
        // Slot 3 records idle and slot 2 records release. Every other state records at its own
        // enum value.
        std::array<bool, 4> phasesSeen{};
        for (int t = 0; t < 4000; ++t)
        {
            // Only voices 10 and 11 are still held at sample 1000, since they are released at 1050
            // and 1140. They are the voices that meet the lowered sustain floor.
            if (t == 1000)
                parameters.sustainLevel = 0.3f;
            std::uint32_t held = 0;
            for (int v = 0; v < numVoices; ++v)
            {
                // The odd voices get the new attack factor. The reference reads the same field
                // below, so both sides see the change from the same sample.
                if (t == 60 && v % 2 == 1)
                    lanes->attackFactor[v] = 1.4f;
                // A restrike sets both sides to attack before this sample's step, so they start
                // the new note together.
                if (struckAt (v, t))
                    lanes->envelopeState[v] = reference[(size_t) v].state = Envelope::attack;
                if (heldAt (v, t))
                    held |= 1u << v;
            }

            // Voice states and outputs are compared after this call; the output checked is row 0
            // of envelope.
            lanes->control (0, parameters, { all, held, all });

            for (int v = 0; v < numVoices; ++v)
            {
                auto& e = reference[(size_t) v];
                const bool isHeld = heldAt (v, t);
                float expected = 0.0f;
                // The reference steps only while the note is held or the envelope is still
                // running. An idle, released voice must therefore output exactly 0. The times are
                // multiplied in the lanes' order because the comparison below is exact.
                if (isHeld || e.state != Envelope::idle)
                    expected = e.step (lanes->driftAttack[v] * parameters.attackTime * lanes->attackFactor[v],
                                       lanes->driftDecay[v] * parameters.decayTime * lanes->decayFactor[v],
                                       lanes->driftRelease[v] * parameters.releaseTime * lanes->releaseFactor[v],
                                       parameters.sustainLevel,
                                       isHeld);
                phasesSeen[(size_t) (e.state == Envelope::idle ? 3 : e.state == Envelope::release ? 2 : e.state)] = true;
                // ASSERT stops at the first mismatch, so a broken lane reports once and not on
                // each of the 48000 checks.
                ASSERT_EQ (lanes->envelopeLevel[v], e.level) << "voice " << v << " sample " << t;
                ASSERT_EQ (lanes->envelopeState[v], e.state) << "voice " << v << " sample " << t;
                ASSERT_EQ (lanes->envelope[0][v], expected) << "voice " << v << " sample " << t;
            }
        }
        // Each of the four phase slots must have been reached, or the note patterns did not
        // exercise that phase.
        for (bool seen : phasesSeen)
            EXPECT_TRUE (seen); });
}

// A voice that is awake but not running (silent ramp, engine off) still steps its envelope, and
// nothing else of it moves; a voice not awake does not change at all.
TEST (VoiceLanes, OnlyRunningVoicesMoveTheirPitchRampAndCutoff)
{
    auto lanes = std::make_unique<VoiceLanes>();
    lanes->setSampleRate (rate);
    for (int v = 0; v < numVoices; ++v)
    {
        // With every drift at 1, only the parameters and factors shape the results.
        lanes->driftPitch[v] = lanes->driftAttack[v] = lanes->driftDecay[v] = lanes->driftRelease[v] = 1.0f;
        lanes->attackFactor[v] = lanes->decayFactor[v] = lanes->releaseFactor[v] = 1.0f;
        // The note pitch and glide pitch differ, so a voice that moves its glide shows it.
        lanes->notePitch[v] = 60.0f;
        lanes->glidePitch[v] = 48.0f;
        lanes->rampActive[v] = 1;
    }
    VoiceParameters parameters;
    parameters.attackTime = 0.01f;
    parameters.filterCutoff = 0.5f;
    parameters.bendTarget = 2.0f;

    // Voices 0 to 2 are awake and held; only voice 0 is running; voice 3 is in no mask.
    const std::uint32_t awake = 0b0111u, running = 0b0001u;
    lanes->control (0, parameters, { awake, awake, running });

    // sounding comes out equal to the running mask.
    EXPECT_EQ (lanes->sounding, running);
    EXPECT_EQ (lanes->glidePitch[0], 60.0f); // no portamento: straight to the note
    EXPECT_GT (lanes->rampLevel[0], 0.0f);
    EXPECT_GT (lanes->cutoff[0], 0.0f);
    EXPECT_GT (lanes->bend[0], 0.0f);
    // With pitch drift at 1, pitch is the glided note plus the bend.
    EXPECT_FLOAT_EQ (lanes->pitch[0], 60.0f + lanes->bend[0]);
    for (int v : { 1, 2 })
    {
        // The envelope of an awake voice rises, but its glide, ramp, cutoff and bend stay where
        // they were.
        EXPECT_GT (lanes->envelopeLevel[v], 0.0) << v;
        EXPECT_EQ (lanes->glidePitch[v], 48.0f) << v;
        EXPECT_EQ (lanes->rampLevel[v], 0.0f) << v;
        EXPECT_EQ (lanes->cutoff[v], 0.0f) << v;
        EXPECT_EQ (lanes->bend[v], 0.0f) << v;
    }
    // Voice 3 is in no mask, so control leaves it at level 0 and in the attack state, although its
    // ramp is active.
    EXPECT_EQ (lanes->envelopeLevel[3], 0.0);
    EXPECT_EQ (lanes->envelopeState[3], Envelope::attack);
}
