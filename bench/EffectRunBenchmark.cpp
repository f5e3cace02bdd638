/*
 * Times the chorus, delay and reverb alone on 256-sample runs. renderEffectInRuns fills left and
 * right arrays with seeded noise, hands each run to the effect, and repeats for 48000 samples per
 * iteration. Each benchmark function builds only the objects its own effect needs before calling
 * it.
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

// The single effects as the engine runs them: in runs of 256 samples. One second of a stereo
// noise-like signal per iteration; reports the real-time factor.
namespace
{
template <typename Effect>
void renderEffectInRuns (benchmark::State& state, Effect&& effect)
{
    // Flushing denormals keeps decaying feedback and tails from costing more than other samples.
    juce::ScopedNoDenormals noDenormals;
    constexpr int secondOfAudio = 48000;
    constexpr int runLength = 256;
    juce::Random random (1);
    std::array<float, runLength> left{}, right{};
    float l = 0.0f;
    for (auto _ : state)
    {
        for (int start = 0; start < secondOfAudio; start += runLength)
        {
            // The last of the 188 runs holds 128 samples (48000 − 187 × 256).
            const int count = std::min (runLength, secondOfAudio - start);
            for (int i = 0; i < count; ++i)
            {
                // This stays within ±0.5, since the new term lies in [-0.25, 0.25) and the
                // previous value is halved; the right channel is its inverse.
                l = 0.5f * random.nextFloat() - 0.25f + 0.5f * l;
                left[(size_t) i] = l;
                right[(size_t) i] = -l;
            }
            effect (left.data(), right.data(), count);
        }
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }
    // Each iteration is one second of audio, so iterations per measured second is the real-time
    // factor.
    state.counters["realTimeFactor"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
}

void chorusBothModesInRuns (benchmark::State& state)
{
    // The chorus needs only its rate, so this case builds no JUCE initialiser, processor or
    // Params.
    Chorus chorus (48000.0f);
    renderEffectInRuns (state, [&] (float* l, float* r, int n)
                        { chorus.processBlock (l, r, n, true, true); });
}

void delayHalfMixInRuns (benchmark::State& state)
{
    // Declared first so that it is destroyed after the objects below it; Params is built from the
    // processor, and the delay from Params.
    juce::ScopedJuceInitialiser_GUI juce;
    AudioProcessorDummy processor;
    Params params (processor);
    DelayEngine delay (params);
    delay.prepare (48000.0f);
    delay.parameterChanged (ParameterIds::delayDryWet, 0.5f);
    delay.parameterChanged (ParameterIds::delayFeedback, 0.8f);
    renderEffectInRuns (state, [&] (float* l, float* r, int n)
                        { delay.processBlock (l, r, n); });
}

void reverbHalfMixInRuns (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    AudioProcessorDummy processor;
    Params params (processor);
    ReverbEngine reverb (params);
    reverb.prepare (48000.0f);
    reverb.parameterChanged (ParameterIds::reverbDryWet, 0.5f);
    reverb.parameterChanged (ParameterIds::reverbSize, 0.9f);
    renderEffectInRuns (state, [&] (float* l, float* r, int n)
                        { reverb.processBlock (l, r, n); });
}
} // namespace

BENCHMARK (chorusBothModesInRuns)->Unit (benchmark::kMillisecond);
BENCHMARK (delayHalfMixInRuns)->Unit (benchmark::kMillisecond);
BENCHMARK (reverbHalfMixInRuns)->Unit (benchmark::kMillisecond);
