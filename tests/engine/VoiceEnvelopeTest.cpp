/*
 * Checks that a voice's timing in seconds stays the same at 44.1, 48 and 96 kHz for the envelope's
 * attack, decay and release, the gate ramp, and portamento glide. Each case builds a fresh
 * EngineHarness, sets parameters by name and sends note events. It then steps the engine one
 * sample at a time through samplesUntil, which watches voice 0 and counts the samples until a
 * condition on it holds. A time is that count divided by the rate, so samplesUntil calls that
 * share a harness measure consecutive spans: each one continues from where the previous one
 * stopped.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "support/AudioAnalysis.h"
#include "support/EngineHarness.h"

namespace
{
/** Renders until the predicate on voice 0 holds; returns the number of samples, or -1. */
int samplesUntil (EngineHarness& h, const std::function<bool (Voice&)>& done, int limit)
{
    // The tests rely on the first note of a fresh harness landing on voice 0, so only that voice
    // is inspected.
    auto& voice = h.voices().getVoice (0);
    float l, r;
    // Counting from 1 makes the result include the sample on which the predicate became true; a
    // predicate that never holds turns a call into "advance by limit samples", and those callers
    // ignore the -1.
    for (int i = 1; i <= limit; ++i)
    {
        h.engine->renderSample (l, r);
        if (done (voice))
            return i;
    }
    return -1;
}

double envelopeLevel (Voice& v) { return v.getEnvelope().level; }
} // namespace

class VoiceEnvelopeAtRate : public ::testing::TestWithParam<float>
{
};

TEST_P (VoiceEnvelopeAtRate, AttackTimesDoNotDependOnTheRate)
{
    const float rate = GetParam();
    struct Case
    {
        float attack;
        double seconds;
    };
    // Slowest and fastest attack; 2 % is well inside what a listener could tell apart.
    for (const auto& c : { Case{ 1.0f, 3.070 }, Case{ 0.0f, 39.0 / 44100.0 } })
    {
        EngineHarness h (rate);
        h.set ("adsrattack", c.attack);
        h.engine->noteOn (1, 60, 1.0f);
        const int n = samplesUntil (
            h, [] (Voice& v)
            { return envelopeLevel (v) >= 1.0; },
            (int) (rate * 4));
        EXPECT_NEAR (n / rate, c.seconds, std::max (c.seconds * 0.02, 1.5 / rate)) << c.attack;
    }
}

TEST_P (VoiceEnvelopeAtRate, DecayFallsToTheSustainLevelWithItsTimeConstant)
{
    const float rate = GetParam();
    EngineHarness h (rate);
    h.set ("adsrdecay", 0.5f);
    h.set ("adsrsustain", 0.5f);
    // The level is read back from state rather than assumed from the 0.5 knob, so the test does
    // not depend on the knob's curve.
    const double sustain = h.state().sustainLevel;
    h.engine->noteOn (1, 60, 1.0f);

    // Time for the distance to the decay's aim (0.01 below sustain) to shrink by e.
    const double aim = sustain - 0.01;
    // t1 only brings the decay to within 0.3 of its aim; t2 then counts from there until that
    // distance has shrunk to 0.3/e, so t2 alone is one time constant, expected to be 0.2909 s ±3
    // %.
    const int t1 = samplesUntil (
        h, [&] (Voice& v)
        { return v.getEnvelope().state == Envelope::decaySustain && envelopeLevel (v) - aim <= 0.3; },
        (int) rate * 2);
    const int t2 = samplesUntil (
        h, [&] (Voice& v)
        { return envelopeLevel (v) - aim <= 0.3 / M_E; },
        (int) rate * 2);
    ASSERT_GT (t1, 0);
    EXPECT_NEAR (t2 / rate, 0.2909, 0.2909 * 0.03);

    // Three more seconds let the decay settle; the level must then equal sustain rounded to float
    // exactly, so the decay stops at sustain even though it aims 0.01 below it.
    samplesUntil (
        h, [] (Voice&)
        { return false; },
        (int) rate * 3);
    EXPECT_DOUBLE_EQ (envelopeLevel (h.voices().getVoice (0)), (double) (float) sustain);
}

TEST_P (VoiceEnvelopeAtRate, ReleaseTimesDoNotDependOnTheRate)
{
    const float rate = GetParam();
    {
        EngineHarness h (rate);
        h.set ("adsrrelease", 0.5f);
        h.engine->noteOn (1, 60, 1.0f);
        // With default attack and decay, 50 ms is enough for the level to settle exactly at 1.
        samplesUntil (
            h, [] (Voice&)
            { return false; },
            (int) (rate * 0.05f));
        EXPECT_DOUBLE_EQ (envelopeLevel (h.voices().getVoice (0)), 1.0); // sustain 1 settles exactly
        h.engine->noteOff (60);
        // As with the decay, t1 reaches 0.9 first and t2 then measures the fall from 0.9 to 0.9/e,
        // one release time constant of 0.3504 s for knob 0.5.
        const int t1 = samplesUntil (
            h, [] (Voice& v)
            { return envelopeLevel (v) <= 0.9; },
            (int) rate);
        const int t2 = samplesUntil (
            h, [] (Voice& v)
            { return envelopeLevel (v) <= 0.9 / M_E; },
            (int) rate);
        ASSERT_GT (t1, 0);
        EXPECT_NEAR (t2 / rate, 0.3504, 0.3504 * 0.03);
        // Below 0.15 it aims under zero, so it ends in finite time.
        EXPECT_GT (samplesUntil (
                       h, [] (Voice& v)
                       { return v.getEnvelope().state == Envelope::idle; },
                       (int) rate * 2),
                   0);
    }
    {
        // With the default release, a note held for 100 samples must go idle about 1.4 ms (±0.3
        // ms) after its note-off.
        EngineHarness h (rate);
        h.engine->noteOn (1, 60, 1.0f);
        samplesUntil (
            h, [] (Voice&)
            { return false; },
            100);
        h.engine->noteOff (60);
        const int n = samplesUntil (
            h, [] (Voice& v)
            { return v.getEnvelope().state == Envelope::idle; },
            (int) rate);
        EXPECT_NEAR (n / rate, 0.0014, 0.0003);
    }
}

TEST_P (VoiceEnvelopeAtRate, GateRampRisesAndFallsInAboutOneAndAHalfMilliseconds)
{
    const float rate = GetParam();
    EngineHarness h (rate);
    h.engine->noteOn (1, 60, 1.0f);
    // The rise is expected in 1/700 s, about 68.6 samples at 48 kHz, within one sample; the fall
    // in 1/640 s, 75 samples at 48 kHz, within 1.5 samples.
    const int rise = samplesUntil (
        h, [] (Voice& v)
        { return v.getGateRampLevel() >= 1.0f; },
        (int) rate);
    EXPECT_NEAR (rise / rate, 1.0 / 700.0, 1.0 / rate);
    h.engine->noteOff (60);
    const int fall = samplesUntil (
        h, [] (Voice& v)
        { return v.getGateRampLevel() <= 0.0f; },
        (int) rate);
    EXPECT_NEAR (fall / rate, 1.0 / 640.0, 1.5 / rate);
    EXPECT_TRUE (h.voices().getVoice (0).isSilent());

    // In gate mode the amplitude is the ramp alone: once it has fallen the voices add nothing.
    float left = 0.0f, right = 0.0f;
    for (int i = 0; i < 256; ++i)
        h.voices().renderVoices (left, right);
    EXPECT_EQ (left, 0.0f);
    EXPECT_EQ (right, 0.0f);
}

TEST_P (VoiceEnvelopeAtRate, EnvelopeModeScalesTheOutputToTheSustainLevel)
{
    const float rate = GetParam();
    double levels[2]{};
    double sustain = 0.0;
    // The same note is rendered once in gate mode and once in envelope mode; 0.5 s lets the short
    // decay (knob 0.2) reach sustain before 0.2 s are measured.
    for (const float envelopeMode : { 0.0f, 1.0f })
    {
        EngineHarness h (rate);
        h.set ("vcamode", envelopeMode);
        h.set ("adsrsustain", 0.5f);
        h.set ("adsrdecay", 0.2f);
        sustain = h.state().sustainLevel;
        h.engine->noteOn (1, 57, 1.0f);
        h.render ((int) (rate * 0.5f));
        levels[envelopeMode > 0.5f ? 1 : 0] = AudioAnalysis::rms (h.renderLeft ((int) (rate * 0.2f)));
    }
    // Gate mode plays at full level; envelope mode at the sustain level.
    EXPECT_NEAR (levels[1] / levels[0], sustain, 0.02);
}

INSTANTIATE_TEST_SUITE_P (Rates, VoiceEnvelopeAtRate, ::testing::Values (44100.0f, 48000.0f, 96000.0f));

class VoiceGlideAtRate : public ::testing::TestWithParam<float>
{
};

TEST_P (VoiceGlideAtRate, PortamentoTakesTheSameTimeAtAnyRate)
{
    const float rate = GetParam();
    struct Case
    {
        float intensity;
        double secondsPerOctave;
    };
    // Intensity 0 should glide one octave in 0.01527 s and intensity 1 in 2.72 s, each ±2 %; 48 to
    // 60 is exactly that octave.
    for (const auto& c : { Case{ 0.0f, 0.01527 }, Case{ 1.0f, 2.72 } })
    {
        EngineHarness h (rate);
        h.set ("portamentomode", 0.5f); // ON, poly off: mono
        h.set ("portamentointensity", c.intensity);
        // Applies the voice-count change requested by switching to mono portamento before the
        // first note is played.
        h.voices().resetIfRequested();
        h.engine->noteOn (1, 48, 1.0f);
        samplesUntil (
            h, [] (Voice&)
            { return false; },
            64);
        EXPECT_FLOAT_EQ (h.voices().getVoice (0).getGlidePitch(), 48.0f); // ON: no glide into a first note
        h.engine->noteOn (1, 60, 1.0f);
        const int n = samplesUntil (
            h, [] (Voice& v)
            { return v.getGlidePitch() >= 60.0f; },
            (int) (rate * 4));
        EXPECT_NEAR (n / rate, c.secondsPerOctave, c.secondsPerOctave * 0.02) << c.intensity;
    }
}

TEST_P (VoiceGlideAtRate, GlideTimeModeTakesEqualTimesForAnyInterval)
{
    const float rate = GetParam();
    int durations[2]{};
    int i = 0;
    for (const int interval : { 12, 24 })
    {
        EngineHarness h (rate);
        h.set ("portamentomode", 0.5f);
        h.set ("portamentotimeenabled", 1.0f);
        h.set ("portamentointensity", 0.5f);
        h.voices().resetIfRequested();
        h.engine->noteOn (1, 40, 1.0f);
        samplesUntil (
            h, [] (Voice&)
            { return false; },
            64);
        h.engine->noteOn (1, 40 + interval, 1.0f);
        const float target = (float) (40 + interval);
        // Durations stay in samples; jumps of 12 and 24 semitones from note 40 must take the same
        // time within 2 samples.
        durations[i++] = samplesUntil (
            h, [target] (Voice& v)
            { return v.getGlidePitch() >= target; },
            (int) (rate * 4));
    }
    EXPECT_GT (durations[0], 0);
    EXPECT_NEAR (durations[0], durations[1], 2);
}

INSTANTIATE_TEST_SUITE_P (Rates, VoiceGlideAtRate, ::testing::Values (44100.0f, 48000.0f, 96000.0f));

TEST (VoiceGlide, OnGlidesOnlyFromAHeldVoiceAlwaysGlidesFromTheLastPitch)
{
    EngineHarness h (48000.0f);
    h.set ("portamentomode", 0.5f); // ON
    h.set ("portamentopoly", 1.0f);
    h.voices().resetIfRequested();
    auto& voice = h.voices().getVoice (0);

    h.engine->noteOn (1, 60, 1.0f);
    // Hold 60 briefly, then render 4800 samples after release so the voice is silent before the
    // next note tests where glides start.
    samplesUntil (
        h, [] (Voice&)
        { return false; },
        100);
    h.engine->noteOff (60);
    samplesUntil (
        h, [] (Voice&)
        { return false; },
        4800);
    ASSERT_TRUE (voice.isSilent());

    h.engine->noteOn (1, 72, 1.0f);
    EXPECT_FLOAT_EQ (voice.getGlidePitch(), 72.0f); // ON, released voice: starts at its pitch
    h.engine->noteOff (72);
    samplesUntil (
        h, [] (Voice&)
        { return false; },
        4800);

    // Switching to ALWAYS needs no reset here, and the next note starts on the same voice from its
    // last pitch, 72.
    h.set ("portamentomode", 1.0f); // ALWAYS
    h.engine->noteOn (1, 48, 1.0f);
    EXPECT_FLOAT_EQ (voice.getGlidePitch(), 72.0f); // glides from the last pitch
    samplesUntil (
        h, [] (Voice&)
        { return false; },
        10);
    EXPECT_LT (voice.getGlidePitch(), 72.0f);
    EXPECT_GT (voice.getGlidePitch(), 48.0f);
}

TEST (VoiceGlide, MonoLegatoKeepsTheEnvelopeAndReturnsToTheHeldNote)
{
    EngineHarness h (48000.0f);
    h.set ("portamentomode", 0.5f);
    h.voices().resetIfRequested();
    ASSERT_TRUE (h.voices().isMonoMode());
    auto& voice = h.voices().getVoice (0);

    // 2000 samples carry the note past its attack into decaySustain, so the state check after the
    // legato note 64 shows that no restart happened.
    h.engine->noteOn (1, 60, 1.0f);
    samplesUntil (
        h, [] (Voice&)
        { return false; },
        2000);
    ASSERT_EQ (voice.getEnvelope().state, Envelope::decaySustain);
    h.engine->noteOn (1, 64, 1.0f);
    EXPECT_EQ (voice.getEnvelope().state, Envelope::decaySustain); // legato: no restart
    EXPECT_EQ (voice.getNote(), 64);
    h.engine->noteOff (64);
    EXPECT_EQ (voice.getNote(), 60); // back to the still-held note
    EXPECT_TRUE (voice.gate);
    h.engine->noteOff (60);
    EXPECT_FALSE (voice.gate);

    // With portamento off every mono note restarts the envelope.
    h.set ("portamentomode", 0.0f);
    // maxpoly 0 keeps mono without portamento, so the restart seen next comes from portamento
    // being off, not from polyphony.
    h.set ("maxpoly", 0.0f);
    h.voices().resetIfRequested();
    h.engine->noteOn (1, 60, 1.0f);
    samplesUntil (
        h, [] (Voice&)
        { return false; },
        2000);
    h.engine->noteOn (1, 64, 1.0f);
    EXPECT_EQ (voice.getEnvelope().state, Envelope::attack);
}
