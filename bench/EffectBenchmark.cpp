/*
 * Times each output effect on its own. SoloEffects builds a dummy processor and its Params, builds
 * the chorus, delay and reverb from them, and sets the delay and reverb mixes. Each benchmark
 * builds its own SoloEffects and passes one effect either to renderEffect, which feeds it sample
 * by sample, or to renderEffectInRuns, which fills 256-sample arrays first. Both feed the same
 * seeded noise and run 48000 samples per iteration, so reportRealTimeFactor can turn iterations
 * per second into seconds of audio per second.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include "engine/Chorus.h"
#include "engine/DelayEngine.h"
#include "engine/ReverbEngine.h"
#include "processor/AudioProcessorDummy.h"
#include "processor/ParameterIds.h"
#include "processor/Params.h"

// Each output effect alone on one second of a stereo noise-like signal per iteration, sample by
// sample and in runs of 256 samples as the engine runs them; reports the real-time factor.
namespace
{
constexpr float rate = 48000.0f;
// This equals the rate, so each iteration renders exactly one second, and the iteration rate is
// the real-time factor.
constexpr int secondOfAudio = 48000;

/** The effects as these benchmarks play them: the chorus in both modes, the delay and the reverb
    at half mix. */
struct SoloEffects
{
    // Members are built in declaration order and destroyed in reverse, so the JUCE initialiser
    // outlives everything below it. Params must follow the processor it is built from, and the
    // delay and reverb must follow Params.
    juce::ScopedJuceInitialiser_GUI juce;
    AudioProcessorDummy processor;
    Params params{ processor };
    Chorus chorus{ rate };
    DelayEngine delay{ params };
    ReverbEngine reverb{ params };

    SoloEffects()
    {
        // The chorus takes its rate in its constructor; the delay and reverb get theirs here,
        // before their parameter values are set.
        delay.prepare (rate);
        delay.parameterChanged (ParameterIds::delayDryWet, 0.5f);
        delay.parameterChanged (ParameterIds::delayFeedback, 0.8f);
        reverb.prepare (rate);
        reverb.parameterChanged (ParameterIds::reverbDryWet, 0.5f);
        reverb.parameterChanged (ParameterIds::reverbSize, 0.9f);
    }
};

void reportRealTimeFactor (benchmark::State& state)
{
    // kIsRate divides the count by the measured time: 300 one-second iterations in 2 s give 150,
    // that is, 150 times real time.
    state.counters["realTimeFactor"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
}

template <typename Effect>
void renderEffect (benchmark::State& state, Effect&& effect)
{
    juce::ScopedNoDenormals noDenormals;
    juce::Random random (1);
    float l = 0.0f, r = 0.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < secondOfAudio; ++i)
        {
            // nextFloat lies in [0, 1), so the new term lies in [-0.25, 0.25); halving the
            // previous value keeps the signal within ±0.5 (0.25 / (1 − 0.5)) and tilts the noise
            // towards low frequencies.
            l = 0.5f * random.nextFloat() - 0.25f + 0.5f * l;
            r = -l;
            effect (l, r);
        }
        // Keeps the compiler from dropping a loop whose output is never read.
        benchmark::DoNotOptimize (l);
    }
    reportRealTimeFactor (state);
}

template <typename Effect>
void renderEffectInRuns (benchmark::State& state, Effect&& effect)
{
    juce::ScopedNoDenormals noDenormals;
    constexpr int runLength = 256;
    juce::Random random (1);
    std::array<float, runLength> left{}, right{};
    float l = 0.0f;
    for (auto _ : state)
    {
        for (int start = 0; start < secondOfAudio; start += runLength)
        {
            // 48000 / 256 is 187.5, so the last run starts at 47872 and holds 128 samples.
            const int count = std::min (runLength, secondOfAudio - start);
            for (int i = 0; i < count; ++i)
            {
                l = 0.5f * random.nextFloat() - 0.25f + 0.5f * l;
                left[(size_t) i] = l;
                right[(size_t) i] = -l;
            }
            effect (left.data(), right.data(), count);
        }
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }
    reportRealTimeFactor (state);
}

void chorusBothModes (benchmark::State& state)
{
    // A fresh SoloEffects per call means no effect state carries over from another benchmark.
    SoloEffects fx;
    renderEffect (state, [&] (float& l, float& r)
                  { fx.chorus.processSample (l, r, true, true); });
}

void delayHalfMix (benchmark::State& state)
{
    SoloEffects fx;
    renderEffect (state, [&] (float& l, float& r)
                  { fx.delay.processSample (l, r); });
}

void reverbHalfMix (benchmark::State& state)
{
    SoloEffects fx;
    renderEffect (state, [&] (float& l, float& r)
                  { fx.reverb.processSample (l, r); });
}

void chorusBothModesInRuns (benchmark::State& state)
{
    SoloEffects fx;
    renderEffectInRuns (state, [&] (float* l, float* r, int n)
                        { fx.chorus.processBlock (l, r, n, true, true); });
}

void delayHalfMixInRuns (benchmark::State& state)
{
    SoloEffects fx;
    renderEffectInRuns (state, [&] (float* l, float* r, int n)
                        { fx.delay.processBlock (l, r, n); });
}

void reverbHalfMixInRuns (benchmark::State& state)
{
    SoloEffects fx;
    renderEffectInRuns (state, [&] (float* l, float* r, int n)
                        { fx.reverb.processBlock (l, r, n); });
}
} // namespace

BENCHMARK (chorusBothModes)->Unit (benchmark::kMillisecond);
BENCHMARK (delayHalfMix)->Unit (benchmark::kMillisecond);
BENCHMARK (reverbHalfMix)->Unit (benchmark::kMillisecond);
BENCHMARK (chorusBothModesInRuns)->Unit (benchmark::kMillisecond);
BENCHMARK (delayHalfMixInRuns)->Unit (benchmark::kMillisecond);
BENCHMARK (reverbHalfMixInRuns)->Unit (benchmark::kMillisecond);
