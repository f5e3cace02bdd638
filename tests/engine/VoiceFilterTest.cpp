/*
 * Checks VoiceFilter's frequency response, its limits and its behaviour on extreme input, plus the
 * halfband coefficient design, at several sample rates. gainDb feeds a fresh filter a small sine
 * and compares output and input RMS over the second half only, so the start-up transient is
 * excluded and the small amplitude keeps saturation out. cvFor turns a cutoff in Hz into the
 * filter's control value. For example, 1780 Hz gives (log2(4.045) + 5.483) / 15 ≈ (2.016 + 5.483)
 * / 15 ≈ 0.5.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/HalfbandStage.h"
#include "engine/KivRandom.h"
#include "engine/VoiceFilter.h"
#include "support/AudioAnalysis.h"

namespace
{
/** Cutoff control value whose analog cutoff is hz (1 unit = 15 octaves, 0 ≈ 9.8 Hz). */
float cvFor (double hz) { return (float) ((std::log2 (hz / 440.0) + 5.4833336) / 15.0); }

/** Gain of the filter for a small sine (linear region), in dB. */
double gainDb (float rate, float cv, float resonance, double hz, double amplitude = 0.01)
{
    // resetForNote is called with the same resonance that process later uses, so each measurement
    // starts from a note's initial filter state.
    VoiceFilter filter (rate);
    filter.resetForNote (resonance);
    const int n = (int) (rate * 0.5f);
    std::vector<float> in ((size_t) n), out ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        in[(size_t) i] = (float) (amplitude * std::sin (2.0 * M_PI * hz * i / rate));
        out[(size_t) i] = filter.process (in[(size_t) i], cv, resonance);
    }
    // Half a second at 44.1 kHz is 22050 samples; RMS is taken from sample 11025 on.
    const size_t settle = (size_t) n / 2;
    return AudioAnalysis::toDb (AudioAnalysis::rms (out, settle) / AudioAnalysis::rms (in, settle));
}
} // namespace

TEST (HalfbandDesign, MatchesTheReferenceCoefficients)
{
    double sharp[8], wide[4];
    designHalfbandCoefficients (sharp, 8, 0.01);
    designHalfbandCoefficients (wide, 4, 0.255);
    const double expectedSharp[] = { 0.07711508, 0.26596853, 0.48207063, 0.66510415, 0.79682047, 0.88410151, 0.94125143, 0.98200541 };
    const double expectedWide[] = { 0.04189399, 0.16890348, 0.39056077, 0.74389575 };
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR (sharp[i], expectedSharp[i], 1e-7) << i;
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR (wide[i], expectedWide[i], 1e-7) << i;
}

class VoiceFilterAtRate : public ::testing::TestWithParam<float>
{
};

TEST_P (VoiceFilterAtRate, MagnitudeResponseFollowsTheCutoff)
{
    const float rate = GetParam();
    // Pass band at a quarter of the input (the input scaling is not undone); a four-pole ladder is
    // 12 dB down at its cutoff and about 49 dB two octaves above. ±1.5 dB is below what a listener
    // would notice on a filter sweep.
    const double passBand = AudioAnalysis::toDb (0.25);
    struct Case
    {
        double cutoffHz;
        double probeHz;
        double expectedDb;
    };
    const Case cases[] = {
        { 1780.0, 50.0, passBand },
        { 1780.0, 1780.0, passBand - 12.0 },
        { 1780.0, 4.0 * 1780.0, passBand - 49.2 },
        { 500.0, 500.0, passBand - 12.0 },
        { 4000.0, 4000.0, passBand - 12.0 },
        { 4000.0, 100.0, passBand },
    };
    for (const auto& c : cases)
    {
        // Reseeding before every case makes each filter draw the same cutoff jitter, so the
        // results repeat from run to run.
        KivRandom::seed (5u);
        EXPECT_NEAR (gainDb (rate, cvFor (c.cutoffHz), 0.0f, c.probeHz), c.expectedDb, 1.5)
            << "cutoff " << c.cutoffHz << " probe " << c.probeHz << " at " << rate;
    }
}

TEST_P (VoiceFilterAtRate, CutoffFarAboveTheAudioRangeIsHeldAtTheRate)
{
    const float rate = GetParam();
    // Open all the way: a 10 kHz tone passes at the pass-band level whatever the cv beyond the top.
    for (const float cv : { 1.0f, 1.5f, 5.0f })
        EXPECT_NEAR (gainDb (rate, cv, 0.0f, 10000.0), AudioAnalysis::toDb (0.25), 1.5) << cv;
}

TEST_P (VoiceFilterAtRate, FullResonanceSelfOscillatesNearTheCutoff)
{
    const float rate = GetParam();
    const double cutoff = 1000.0;
    VoiceFilter filter (rate);
    filter.resetForNote (1.0f);
    std::vector<float> out ((size_t) rate);
    for (auto& y : out)
        y = filter.process (0.0f, cvFor (cutoff), 1.0f);

    // With no input at all, the filter must already produce nonzero output on the first sample.
    // The pitch is then read by zero crossings over the second half of one second.
    EXPECT_NE (out[0], 0.0f); // rings from the first sample
    EXPECT_GT (AudioAnalysis::rms (out, out.size() / 2), 0.01);
    const double f = AudioAnalysis::frequencyByZeroCrossings (out, rate, out.size() / 2);
    EXPECT_NEAR (std::log2 (f / cutoff) * 12.0, 0.0, 3.0); // within a minor third of the cutoff
}

TEST_P (VoiceFilterAtRate, BelowFullResonanceSilenceStaysSilent)
{
    VoiceFilter filter (GetParam());
    filter.resetForNote (0.99f);
    // Just below full resonance, zero input must give exactly zero on every sample, unlike the
    // self-oscillating case above.
    for (int i = 0; i < 4800; ++i)
        ASSERT_EQ (filter.process (0.0f, 0.7f, 0.99f), 0.0f);
}

TEST_P (VoiceFilterAtRate, FullScaleInputAtMaximumCutoffAndResonanceStaysFiniteAndBounded)
{
    const float rate = GetParam();
    VoiceFilter filter (rate);
    filter.resetForNote (1.0f);
    double worst = 0.0;
    const int n = (int) (rate * 10.0f);
    for (int i = 0; i < n; ++i)
    {
        // A 110 Hz saw in [-1, 1) runs for ten seconds into a fully open, fully resonant filter;
        // every sample must be finite and the peak must stay below 4.
        const float saw = 2.0f * std::fmod ((float) i * 110.0f / rate, 1.0f) - 1.0f;
        const float y = filter.process (saw, 1.0f, 1.0f);
        ASSERT_TRUE (std::isfinite (y)) << i;
        worst = std::max (worst, (double) std::abs (y));
    }
    EXPECT_LT (worst, 4.0);
}

INSTANTIATE_TEST_SUITE_P (Rates, VoiceFilterAtRate, ::testing::Values (44100.0f, 48000.0f, 96000.0f));

TEST (VoiceFilter, PositiveAndNegativeSignalsSaturateDifferently)
{
    VoiceFilter up (48000.0f), down (48000.0f);
    float yUp = 0.0f, yDown = 0.0f;
    for (int i = 0; i < 2000; ++i)
    {
        // A constant drive of +4 and -4 with no resonance for 2000 samples; the settled magnitudes
        // must differ by more than 1e-3.
        yUp = up.process (4.0f, 0.5f, 0.0f);
        yDown = down.process (-4.0f, 0.5f, 0.0f);
    }
    EXPECT_GT (std::abs (std::abs (yUp) - std::abs (yDown)), 1e-3f);
}

TEST (VoiceFilter, NonFiniteInputOrControlNeverPoisonsTheState)
{
    VoiceFilter filter (48000.0f);
    // Each bad value (NaN input, infinite control, NaN control) is fed once; the 1000 ordinary
    // samples that follow must all be finite.
    filter.process (std::nanf (""), 0.5f, 0.0f);
    filter.process (0.5f, std::numeric_limits<float>::infinity(), 0.0f);
    filter.process (0.5f, std::nanf (""), 0.0f);
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE (std::isfinite (filter.process (0.1f, 0.5f, 0.0f)));
}
