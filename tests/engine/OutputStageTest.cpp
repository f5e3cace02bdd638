/*
 * Tests the output stage at three sample rates and at some fixed ones. The one-pole high-pass is
 * measured with sine tones and a DC step, and the volume smoother is compared sample by sample
 * with the recurrence it follows. The whole engine, driven through EngineHarness, is checked for
 * fade-in, meter decay, fallback rates and chorus state after setSampleRate.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "engine/OnePoleFilter.h"
#include "engine/VolumeSmoother.h"
#include "support/AudioAnalysis.h"
#include "support/EngineHarness.h"

namespace
{
// Gain in dB of a fresh high-pass for a sine at hz. It is the ratio of output RMS to input RMS,
// with n / 2 given as the start of both measurements so the filter's settling is left out.
double highPassGainDb (float rate, float cutoff, double hz)
{
    OnePoleFilter filter;
    filter.setSampleRate (rate);
    filter.setCutoff (cutoff);
    const int periods = 40;
    // Forty periods of the test tone: at 48000 Hz and 1000 Hz that is 40 * 48000 / 1000 = 1920
    // samples.
    const int n = (int) (periods * rate / hz);
    std::vector<float> in ((size_t) n), out ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        in[(size_t) i] = (float) std::sin (2.0 * M_PI * hz * i / rate);
        out[(size_t) i] = filter.processHighPass (in[(size_t) i]);
    }
    return AudioAnalysis::toDb (AudioAnalysis::rms (out, (size_t) n / 2) / AudioAnalysis::rms (in, (size_t) n / 2));
}
} // namespace

class OutputStageAtRate : public ::testing::TestWithParam<float>
{
};

TEST_P (OutputStageAtRate, HighPassIsThreeDecibelsDownAtItsCutoff)
{
    const float rate = GetParam();
    EngineHarness h (rate, false);
    for (const float knob : { 0.0f, 0.5f, 1.0f })
    {
        h.set ("hpfvalue", knob);
        const float cutoff = h.engine->getHighPassCutoff();
        // A first-order high-pass passes half the power at its cutoff (-3.01 dB) and is nearly
        // flat three octaves above it. The cutoff is read back from the engine, so each knob
        // position also checks the engine's mapping.
        EXPECT_NEAR (highPassGainDb (rate, cutoff, cutoff), -3.01, 0.1) << cutoff;
        EXPECT_NEAR (highPassGainDb (rate, cutoff, cutoff * 8.0), 0.0, 0.2) << cutoff;
    }
}

TEST_P (OutputStageAtRate, HighPassRemovesDc)
{
    OnePoleFilter filter;
    filter.setSampleRate (GetParam());
    float y = 1.0f;
    // Three seconds of a constant 1 at whatever cutoff the filter is built with, since setCutoff
    // is never called.
    for (int i = 0; i < (int) GetParam() * 3; ++i)
        y = filter.processHighPass (1.0f);
    EXPECT_NEAR (y, 0.0f, 1e-7f);
}

TEST_P (OutputStageAtRate, VolumeFadesInOverAbout23MillisecondsAfterARateChange)
{
    const float rate = GetParam();
    VolumeSmoother smoother (rate);
    // The sample count scales with the rate: 1000 at 44100 Hz, and round(1088.4) = 1088 at 48000
    // Hz. After that many samples the fade from 0 should cover one time constant, 1 - e^-1 ≈
    // 0.632.
    const int samples = (int) std::round (rate * 1000.0 / 44100.0);
    float g = 0.0f;
    for (int i = 0; i < samples; ++i)
        g = smoother.next (1.0f);
    EXPECT_NEAR (g, 1.0 - std::exp (-1.0), 0.01);

    // Down to 0: it stops moving once within 1e-7 of the target (-140 dB), and never goes below.
    for (int i = 0; i < (int) rate * 2; ++i)
        g = smoother.next (0.0f);
    EXPECT_GE (g, 0.0f);
    EXPECT_LE (g, 1e-7f);
    EXPECT_EQ (smoother.next (0.0f), g);
}

TEST_P (OutputStageAtRate, VolumeGivesThePlainRecurrenceBitForBitThroughStallsAndTargetChanges)
{
    // The follower skips steps that rounding has stalled; every value must still be the one the
    // plain recurrence gives, and a new target (or a rate change) must set it moving again.
    const float rate = GetParam();
    // Each step is the weighted mean (expected * steps + target) / (steps + 1). Because steps
    // grows with the rate, the fade lasts the same time at every rate.
    const float steps = rate * 2.2675737e-05f * VolumeSmoother::time;
    const float factor = 1.0f / (steps + 1.0f);
    VolumeSmoother smoother (rate);
    float expected = 0.0f;
    int stalledSteps = 0;
    const auto follow = [&] (float target, int samples)
    {
        for (int i = 0; i < samples; ++i)
        {
            // Mirrors the smoother's stopping rule: within 1e-7 of the target no step is taken.
            if (std::abs (target - expected) > 1e-07f)
            {
                const float updated = (expected * steps + target) * factor;
                // Counts steps where float rounding left the value unchanged; these are the stalls
                // the smoother may skip.
                stalledSteps += updated == expected ? 1 : 0;
                expected = updated;
            }
            ASSERT_EQ (smoother.next (target), expected) << target << " sample " << i;
        }
    };
    // The repeated 0.3 checks that an unchanged target moves nothing; 0.0 then 0.7071 check a fall
    // to silence and a restart from it.
    for (const float target : { 1.0f, 0.3f, 0.3f, 1.0f, 0.0f, 0.7071f, 1.0f })
        follow (target, (int) rate);
    // A rate change, even to the same rate, restarts the fade from 0, so expected is reset too.
    smoother.setSampleRate (rate);
    expected = 0.0f;
    follow (1.0f, (int) rate / 4);
    follow (0.5f, (int) rate);

    EXPECT_GT (stalledSteps, 0) << "no stall was reached, so the skipping went untested";
}

TEST_P (OutputStageAtRate, EngineOutputStartsFromSilenceAfterARateChange)
{
    const float rate = GetParam();
    EngineHarness h (rate);
    h.engine->noteOn (1, 57, 1.0f);
    const double before = AudioAnalysis::rms (h.renderLeft ((int) rate / 10));
    h.engine->setSampleRate (rate);
    h.engine->noteOn (1, 57, 1.0f);
    const auto after = h.renderLeft ((int) rate / 2);
    const size_t tenMs = (size_t) (rate / 100);
    // The first 10 ms after the rate change must be under half the reference, and the last 100 ms
    // of the 500 ms render must be back within 5% of it.
    EXPECT_LT (AudioAnalysis::rms (after, 0, tenMs), 0.5 * before);
    EXPECT_NEAR (AudioAnalysis::rms (after, after.size() - tenMs * 10), before, 0.05 * before);
}

INSTANTIATE_TEST_SUITE_P (Rates, OutputStageAtRate, ::testing::Values (44100.0f, 48000.0f, 96000.0f));

TEST (OutputStage, HighPassStaysStableAtLowRates)
{
    // The top cutoff would pass Nyquist below 4.8 kHz; it is held under it instead.
    for (const float rate : { 1000.0f, 4000.0f, 4801.0f })
    {
        OnePoleFilter filter;
        filter.setSampleRate (rate);
        // 2400.6 Hz is the top high-pass cutoff (hpfvalue 1). At 4801 Hz it is just above Nyquist,
        // 2400.5 Hz, and at the lower rates it is well above.
        filter.setCutoff (2400.6f);
        EXPECT_GT (filter.getCoefficient(), 0.0f);
        EXPECT_LT (filter.getCoefficient(), 1.0f);
        float worst = 0.0f;
        for (int i = 0; i < 10000; ++i)
        {
            // Alternating ±1 is a tone at Nyquist, so a coefficient outside (0, 1) would show here
            // as growing output.
            const float y = filter.processHighPass (i % 2 == 0 ? 1.0f : -1.0f);
            ASSERT_TRUE (std::isfinite (y));
            worst = std::max (worst, std::abs (y));
        }
        EXPECT_LE (worst, 2.0f) << rate;
    }
}

TEST (OutputStage, InvalidRatesBehaveAs44100)
{
    EngineHarness h (48000.0f, false);
    for (const float rate : { 0.0f, -1.0f, std::nanf ("") })
    {
        h.engine->setSampleRate (rate);
        EXPECT_EQ (h.engine->getSampleRate(), 44100.0f);
        // Meter decay per sample is 1 - 2 / rate, so at the 44100 Hz fallback it is about
        // 0.9999546.
        EXPECT_FLOAT_EQ (h.engine->getMeterDecay(), 1.0f - 2.0f / 44100.0f);
    }
    h.engine->setSampleRate (3.0e6f);
    // At 3 MHz the formula would give about 0.9999993; 0.999999 is expected instead, a ceiling on
    // the decay.
    EXPECT_FLOAT_EQ (h.engine->getMeterDecay(), 0.999999f);
}

TEST (OutputStage, MeterHoldsPeaksWithinZeroToOneAndDecays)
{
    const float rate = 48000.0f;
    EngineHarness h (rate);
    h.set ("volume", 1.0f);
    h.set ("unisonovoices", 1.0f);
    h.set ("unsionospread", 0.0f);
    for (int note = 40; note < 52; ++note)
        h.engine->noteOn (1, note, 1.0f);
    h.render ((int) rate / 2);
    EXPECT_LE ((float) h.engine->peakLeft, 1.0f);
    EXPECT_GT ((float) h.engine->peakLeft, 0.5f);

    for (int note = 40; note < 52; ++note)
        h.engine->noteOff (note);
    h.render ((int) rate / 10);
    const float start = h.engine->peakLeft;
    // At 48000 Hz the per-sample factor 1 - 2 / 48000 compounds over one second to about e^-2 ≈
    // 0.135.
    h.render ((int) rate);
    // A held peak falls by e^-2 per second at any rate.
    EXPECT_NEAR (h.engine->peakLeft / start, std::exp (-2.0f), 0.01f);
    EXPECT_GE ((float) h.engine->peakRight, 0.0f);
}

TEST (OutputStage, ChorusEnablesComeBackFromTheParametersAfterARateChange)
{
    EngineHarness h (48000.0f, false);
    h.params.getParameter ("chorus1enable")->setValueNotifyingHost (1.0f);
    h.params.getParameter ("chorus2enable")->setValueNotifyingHost (0.0f);
    // The state is set opposite to the parameters, so the checks pass only if setSampleRate
    // reloads both enables from the parameters.
    h.state().chorus1Enabled = false;
    h.state().chorus2Enabled = true;
    h.params.midiMap.setLastParameterId ("volume");
    h.engine->setSampleRate (96000.0f);
    EXPECT_TRUE (h.state().chorus1Enabled.load());
    EXPECT_FALSE (h.state().chorus2Enabled.load());
    EXPECT_EQ (h.params.midiMap.getLastParameterId(), "volume"); // a rate change is not a learn target
}

TEST (OutputStage, CutoffSetOnAnotherThreadTakesEffectAtTheNextSample)
{
    const float rate = 48000.0f;
    OnePoleFilter filter;
    filter.setSampleRate (rate);
    // The join orders the other thread's write before the reads below.
    std::thread other ([&]
                       { filter.setCutoff (1000.0f); });
    other.join();
    EXPECT_EQ (filter.getCutoff(), 1000.0f);
    // A step input: the first output sample shows the new coefficient, 1 - g.
    const float first = filter.processHighPass (1.0f);
    EXPECT_NEAR (first, 1.0f - OnePoleFilter::coefficientFor (1000.0f, rate), 1e-6f);
}
