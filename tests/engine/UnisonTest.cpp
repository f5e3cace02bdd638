#include <gtest/gtest.h>

#include <cmath>

#include "support/AudioAnalysis.h"
#include "support/EngineHarness.h"

namespace
{
double semitonesBetween (double f, double reference) { return 12.0 * std::log2 (f / reference); }
} // namespace

TEST (Unison, FullSpreadPutsTheTwoDetunedOscillatorsOnOppositeSides)
{
    // Two unison oscillators at full spread: the main oscillator drops out, the one tuned up goes
    // right, the one tuned down goes left, each by the square of the detune knob.
    const float rate = 48000.0f;
    for (const float detuneKnob : { 0.3f, 0.5f, 1.0f })
    {
        EngineHarness h (rate);
        h.set ("unisonovoices", 0.1f);
        h.set ("unsionospread", 1.0f);
        h.set ("unisonodetune", detuneKnob);
        ASSERT_EQ ((int) h.state().unisonVoices, 2);
        h.engine->noteOn (1, 69, 1.0f);
        const auto [left, right] = h.render ((int) rate / 2);
        const double d = detuneKnob * detuneKnob;
        EXPECT_NEAR (semitonesBetween (AudioAnalysis::frequencyByZeroCrossings (left, rate, 2400), 440.0), -d, 0.01) << detuneKnob;
        EXPECT_NEAR (semitonesBetween (AudioAnalysis::frequencyByZeroCrossings (right, rate, 2400), 440.0), d, 0.01) << detuneKnob;
    }
}

TEST (Unison, NoSpreadIsTheSameOnBothSidesAndFullSpreadDiffers)
{
    const float rate = 48000.0f;
    for (const float count : { 0.1f, 0.2f, 0.5f, 0.7f, 1.0f })
    {
        double sideDifference[2]{};
        for (const float spread : { 0.0f, 1.0f })
        {
            EngineHarness h (rate);
            h.set ("unisonovoices", count);
            h.set ("unsionospread", spread);
            h.set ("unisonodetune", 0.4f);
            h.engine->noteOn (1, 57, 1.0f);
            const auto [left, right] = h.render ((int) rate / 4);
            std::vector<float> difference (left.size());
            for (size_t i = 0; i < left.size(); ++i)
                difference[i] = left[i] - right[i];
            sideDifference[spread > 0.5f ? 1 : 0] = AudioAnalysis::rms (difference, 2400) / AudioAnalysis::rms (left, 2400);
        }
        // Without spread the sides differ only by the filters' own jitter.
        EXPECT_LT (sideDifference[0], 0.01) << count;
        EXPECT_GT (sideDifference[1], 0.5) << count;
    }
}

TEST (Unison, WithoutUnisonBothSidesCarryTheSameSampleTimesThePanGains)
{
    EngineHarness h (48000.0f);
    h.state().voiceTunings.items[0].setPan (0.25f);
    h.engine->noteOn (1, 60, 1.0f);
    const auto [left, right] = h.render (4800);
    const auto& tuning = h.state().voiceTunings.items[0];
    const double expectedRatio = tuning.rightGain / tuning.leftGain;
    EXPECT_NEAR (AudioAnalysis::rms (right, 480) / AudioAnalysis::rms (left, 480), expectedRatio, 0.01);
}

TEST (Unison, LevelGrowsWithTheSquareRootOfTheOscillatorCount)
{
    // Without spread every oscillator reaches both sides and the sum is halved: detuned saws add
    // in power, so n unison oscillators plus the main one sound at 0.5 × sqrt(n + 1) of one saw.
    const float rate = 48000.0f;
    double single = 0.0;
    for (const auto& [knob, count] : { std::pair{ 0.0f, 0 }, { 0.1f, 2 }, { 0.5f, 4 }, { 1.0f, 6 } })
    {
        EngineHarness h (rate);
        h.set ("unisonovoices", knob);
        h.set ("unsionospread", 0.0f);
        h.set ("unisonodetune", 1.0f);
        h.engine->noteOn (1, 57, 1.0f);
        const auto left = h.renderLeft ((int) rate);
        ASSERT_TRUE (AudioAnalysis::allFinite (left));
        const double level = AudioAnalysis::rms (left, 4800);
        if (count == 0)
            single = level;
        else
            EXPECT_NEAR (level / single, 0.5 * std::sqrt (count + 1.0), 0.1) << count;
    }
}
