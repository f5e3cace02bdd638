/*
 * Tests the oscillator and its step-correction table. The table tests check fixed points and
 * rebuild the whole table independently in double precision. The fixture switches every source
 * off, so each test turns on only what it measures. It renders through a freshly seeded Dco, so
 * outputs from separate renders line up sample for sample and can be compared arithmetically.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/Dco.h"
#include "engine/EngineState.h"
#include "engine/KivRandom.h"
#include "engine/StepCorrector.h"
#include "support/AudioAnalysis.h"

namespace
{
struct DcoFixture : ::testing::Test
{
    MidiOutBuffer midiOut;
    std::array<MpeNoteState, 128> notes;
    // midiOut and notes are declared before state, so both exist before EngineState is constructed
    // from them.
    EngineState state{ midiOut, notes };

    DcoFixture()
    {
        state.sawOn = false;
        state.pulseOn = false;
        state.subOscOn = false;
        state.noiseVolume = 0.0f;
    }

    /** A fresh oscillator each time, from the same seed, so renders share their start phase. */
    std::vector<float> render (float rate, float pitch, int n, float envelope = 1.0f)
    {
        KivRandom::seed (77u);
        Dco dco (rate, state);
        std::vector<float> out ((size_t) n);
        for (auto& sample : out)
        {
            // process takes the sample by reference, so every sample starts from zero.
            sample = 0.0f;
            dco.process (sample, pitch, envelope);
        }
        return out;
    }
};
} // namespace

TEST (StepTable, RisesFromZeroToOneWithTheSincOvershoot)
{
    const auto& t = StepCorrector::table();
    EXPECT_NEAR (t[0], 0.0f, 1e-6f);
    // The running sum includes the centre term, about 1/128 of the total, so the midpoint sits
    // half of that, roughly 0.0039, above 0.5.
    EXPECT_NEAR (t[2048], 0.5039f, 1e-4f);
    EXPECT_FLOAT_EQ (t[4096], 1.0f);
    const auto maxIt = std::max_element (t.begin(), t.end());
    // 2175 is 2048 + 127. The sinc crosses zero at 2176 (x = 1), and the terms after it are
    // negative, so the sum peaks one point earlier.
    EXPECT_EQ (maxIt - t.begin(), 2175);
    EXPECT_NEAR (*maxIt, 1.0879f, 1e-4f);
}

TEST (StepTable, IsTheNormalisedRunningSumOfAWindowedSinc)
{
    // Rebuilt here in double precision: 128 points per zero crossing over 32 crossings, Blackman
    // window, running sum over the total.
    constexpr int n = 4096;
    std::vector<double> running (n + 1);
    double sum = 0.0;
    for (int i = 0; i <= n; ++i)
    {
        // x counts zero crossings from the centre, 128 table points per crossing.
        const double x = (i - 2048) / 128.0;
        const double sinc = x == 0.0 ? 1.0 : std::sin (M_PI * x) / (M_PI * x);
        const double u = (double) i / n;
        // These are the standard Blackman window coefficients, with u running over [0, 1] across
        // the table.
        sum += sinc * (0.42 - 0.5 * std::cos (2.0 * M_PI * u) + 0.08 * std::cos (4.0 * M_PI * u));
        running[(size_t) i] = sum;
    }

    const auto& t = StepCorrector::table();
    ASSERT_EQ (t.size(), (size_t) n + 1);
    double worst = 0.0;
    for (int i = 0; i <= n; ++i)
        worst = std::max (worst, std::abs ((double) t[(size_t) i] - running[(size_t) i] / sum));
    EXPECT_LT (worst, 1e-6);
}

TEST_F (DcoFixture, SawAliasingStaysFarBelowTheFundamental)
{
    // 2637 Hz does not divide 48 kHz, so every folded partial lands between the harmonics.
    state.sawOn = true;
    const float rate = 48000.0f;
    const auto out = render (rate, 100.0f, 1 << 15);
    const auto spectrum = AudioAnalysis::magnitudeSpectrum (out, 14, 4096);
    // 48000 / 16384 gives about 2.93 Hz per bin.
    const double binHz = rate / (1 << 14);
    // MIDI note 100 is 440 × 2^(31/12), about 2637 Hz.
    const double f0 = 440.0 * std::pow (2.0, (100.0 - 69.0) / 12.0);

    double fundamental = 0.0, worstAlias = 0.0;
    // Starting at bin 2 keeps DC and the lowest bin out of both maxima.
    for (size_t k = 2; k < spectrum.size(); ++k)
    {
        const double f = (double) k * binHz;
        const double harmonic = std::round (f / f0);
        // Six bins, about 17.6 Hz, on either side of a harmonic count as that harmonic.
        const bool nearHarmonic = std::abs (f - harmonic * f0) < 6.0 * binHz;
        if (nearHarmonic && harmonic == 1.0)
            fundamental = std::max (fundamental, spectrum[k]);
        // Folded partials that land in the audible band are what a listener hears as aliasing.
        if (! nearHarmonic && f < 16000.0)
            worstAlias = std::max (worstAlias, spectrum[k]);
    }
    EXPECT_LT (AudioAnalysis::toDb (worstAlias / fundamental), -50.0);
}

TEST_F (DcoFixture, PulseWidthShowsInTheMeanValue)
{
    state.pulseOn = true;
    struct Case
    {
        int mode;
        float amount;
        float envelope;
        double expectedMean;
    };
    // Low for the width, high for the rest, scaled by 0.9: mean = 0.9 × (0.5 - width).
    const Case cases[] = {
        { 1, 0.0f, 1.0f, 0.0 },
        { 1, 1.0f, 1.0f, 0.9 * (0.5 - 0.025) },
        { 1, 0.5f, 1.0f, 0.9 * (0.5 - 0.26) },
        { 0, 1.0f, 1.0f, 0.9 * (0.5 - 0.005) },
        { 0, 1.0f, 0.0f, 0.9 * (0.5 - 0.495) },
    };
    for (const auto& c : cases)
    {
        state.pwmMode = c.mode;
        state.pwmAmount = c.amount;
        const auto out = render (44100.0f, 45.0f, 44100, c.envelope); // 110 Hz: whole periods dominate
        EXPECT_NEAR (AudioAnalysis::mean (out, 100), c.expectedMean, 0.01) << "mode " << c.mode << " amount " << c.amount;
    }
}

TEST_F (DcoFixture, SubOscillatorSoundsAnOctaveDown)
{
    state.subOscOn = true;
    state.subOscVolume = 1.0f;
    const float rate = 48000.0f;
    // Note 69 is 440 Hz, so the sub should measure 220 Hz.
    const auto out = render (rate, 69.0f, 48000);
    EXPECT_NEAR (AudioAnalysis::frequencyByZeroCrossings (out, rate, 100), 220.0, 0.1);
    // A square of ±0.5 × 0.8 scaled once by 0.9 (no pulse).
    EXPECT_NEAR (AudioAnalysis::rms (out, 100), 0.5 * 0.8 * 0.9, 0.01);
}

TEST_F (DcoFixture, PulseWithSubIsScaledTwiceAndSubAloneOnce)
{
    state.sawOn = true;
    const auto saw = render (48000.0f, 57.0f, 4800);
    state.sawOn = false;
    state.pulseOn = true;
    // subOscVolume stays 0 in the later renders, so the sub adds no signal and only switches the
    // scaling.
    const auto pulse = render (48000.0f, 57.0f, 4800); // already scaled by 0.9 once
    state.sawOn = true;
    state.subOscOn = true;
    state.subOscVolume = 0.0f;
    const auto all = render (48000.0f, 57.0f, 4800);
    state.pulseOn = false;
    const auto sawAndSub = render (48000.0f, 57.0f, 4800);

    for (size_t i = 0; i < saw.size(); ++i)
    {
        // 0.81 is 0.9 squared. Dividing pulse by 0.9 undoes its single scaling before both factors
        // are applied.
        ASSERT_NEAR (all[i], 0.81f * (saw[i] + pulse[i] / 0.9f), 1e-5f) << i;
        // With the pulse off, switching the sub on scales the saw only once.
        ASSERT_NEAR (sawAndSub[i], 0.9f * saw[i], 1e-5f) << i;
    }
}

TEST_F (DcoFixture, SilentSourcesLeaveOnlyTheNoiseFloor)
{
    // With every source off, the output is a tiny nonzero floor rather than exact zero.
    const auto out = render (44100.0f, 60.0f, 4410);
    EXPECT_LE (AudioAnalysis::peak (out), 1e-10);
    EXPECT_GT (AudioAnalysis::peak (out), 0.0);

    state.noiseVolume = 1.0f;
    const auto noise = render (44100.0f, 60.0f, 44100);
    // A uniform signal on [-1, 1] has an RMS of 1/√3, about 0.577.
    EXPECT_NEAR (AudioAnalysis::rms (noise), 1.0 / std::sqrt (3.0), 0.02); // uniform in ±1
    EXPECT_NEAR (AudioAnalysis::mean (noise), 0.0, 0.02);
}
