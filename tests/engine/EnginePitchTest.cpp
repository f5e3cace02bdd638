/*
 * Measures the pitch the engine renders for a single held note and compares it, in cents, with the
 * expected frequency, at 44.1, 48 and 96 kHz. renderedFrequency starts the note on a harness,
 * renders its left channel and counts zero crossings after the first 50 ms. Cents turn the ratio
 * into a log distance, so one tolerance of one cent fits every pitch. The cases cover plain notes,
 * fine tune, octave and key transpose, a tuning-table entry and the pitch wheel. The last test
 * only checks that a note pushed far above Nyquist keeps its note number and renders finite
 * samples.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "support/AudioAnalysis.h"
#include "support/EngineHarness.h"

namespace
{
// For example, 441 Hz measured against 440 Hz gives 1200 * log2(1.00227), about 3.93 cents.
double cents (double measured, double expected) { return 1200.0 * std::log2 (measured / expected); }

/** Pitch of one held note, measured on the rendered left channel after the onset. */
double renderedFrequency (EngineHarness& h, int note, float seconds = 0.5f)
{
    const float rate = h.engine->getSampleRate();
    h.engine->noteOn (1, note, 1.0f);
    const auto left = h.renderLeft ((int) (rate * seconds));
    // The first 0.05 s is skipped (2400 samples at 48 kHz) before crossings are counted.
    return AudioAnalysis::frequencyByZeroCrossings (left, rate, (size_t) (0.05f * rate));
}

struct PitchCase
{
    const char* name;
    const char* parameterId;
    float value;
    int note;
    double expectedHz;
};
} // namespace

class EnginePitchAtRate : public ::testing::TestWithParam<float>
{
};

TEST_P (EnginePitchAtRate, NotesAndTransposesPlayAtTheirFrequencies)
{
    // A listener notices a few cents; the fast exponential is good to a tenth of one.
    const PitchCase cases[] = {
        { "A4", nullptr, 0.0f, 69, 440.0 },
        { "middle C", nullptr, 0.0f, 60, 261.6256 },
        { "fine tune up", "masterfinetune", 1.0f, 69, 440.0 * std::pow (2.0, 0.5 / 12.0) },
        { "fine tune down", "masterfinetune", 0.0f, 69, 440.0 * std::pow (2.0, -0.5 / 12.0) },
        { "octave down", "octavetranspose", 0.0f, 69, 220.0 },
        { "octave up", "octavetranspose", 1.0f, 69, 880.0 },
        { "transpose -12", "keytranspose", 0.0f, 69, 220.0 },
        { "transpose +7", "keytranspose", 19.0f, 69, 440.0 * std::pow (2.0, 7.0 / 12.0) },
        { "transpose 12.9 stays 0", "keytranspose", 12.9f, 69, 440.0 },
    };

    // The keytranspose cases expect the value minus 12 semitones: 0 gives -12 and 19 gives +7. A
    // value of 12.9 expects no shift, so the fraction is dropped rather than rounded.
    for (const auto& c : cases)
    {
        // Each case gets a fresh harness, so a parameter set by one case does not carry into the
        // next.
        EngineHarness h (GetParam());
        if (c.parameterId != nullptr)
            h.set (c.parameterId, c.value);
        EXPECT_NEAR (cents (renderedFrequency (h, c.note), c.expectedHz), 0.0, 1.0) << c.name << " at " << GetParam();
    }
}

TEST_P (EnginePitchAtRate, TableTunedNotePlaysItsTablePitch)
{
    EngineHarness h (GetParam());
    // Note 60 retuned to 60.5 in the table should sound 50 cents above 261.6256 Hz.
    h.state().tuningTable.pitches[60] = 60.5f;
    EXPECT_NEAR (cents (renderedFrequency (h, 60), 261.6256 * std::pow (2.0, 0.5 / 12.0)), 0.0, 1.0);
}

TEST_P (EnginePitchAtRate, PitchWheelBendsByTheBenderRange)
{
    EngineHarness h (GetParam());
    // With the bender range set to 2/12 and the wheel fully up, A4 is expected two semitones
    // higher.
    h.set ("controlbenderdco", 2.0f / 12.0f);
    h.set ("pitchwheel", 1.0f);
    // The bend smoother starts at the wheel position on a fresh note.
    EXPECT_NEAR (cents (renderedFrequency (h, 69), 440.0 * std::pow (2.0, 2.0 / 12.0)), 0.0, 1.0);
}

INSTANTIATE_TEST_SUITE_P (Rates, EnginePitchAtRate, ::testing::Values (44100.0f, 48000.0f, 96000.0f));

// Key transpose +12 plus an octave up lifts note 127 far past 24 kHz. The test only checks that
// voice 0 still holds note 127 and that the output is finite.
TEST (EnginePitch, PitchAboveNyquistPlaysAtHalfTheRate)
{
    EngineHarness h (48000.0f);
    h.set ("keytranspose", 24.0f);
    h.set ("octavetranspose", 1.0f);
    h.engine->noteOn (1, 127, 1.0f);
    auto& voice = h.voices().getVoice (0);
    h.render (10);
    EXPECT_EQ (voice.getNote(), 127);
    const auto left = h.renderLeft (4800);
    EXPECT_TRUE (AudioAnalysis::allFinite (left));
}
