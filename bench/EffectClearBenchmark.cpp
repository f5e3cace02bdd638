#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

#include <juce_events/juce_events.h>

#include "engine/DelayEngine.h"
#include "engine/ReverbEngine.h"
#include "processor/AudioProcessorDummy.h"
#include "processor/ParameterIds.h"
#include "processor/Params.h"

namespace
{
/** Delay and reverb at 192 kHz in 64-sample blocks: one block in which "delayDryWet" and
    "reverbDryWet" have just gone to 0, then one in which they come back (the reverb forgets its
    tail there). Reports the worst of those blocks against the block's own duration (333 µs), which
    it must stay well below or the host hears a dropout: as time the thread spent computing
    (worst, 99th percentile and median; blind to the scheduler taking the processor away on a busy
    machine) and as wall-clock time (worst_wall_us). */
void effectMixToZeroAndBack (benchmark::State& benchState)
{
    juce::ScopedJuceInitialiser_GUI juce;
    constexpr float rate = 192000.0f;
    constexpr int blockSize = 64;
    namespace P = ParameterIds;

    AudioProcessorDummy processor;
    Params params (processor);
    DelayEngine delay (params);
    ReverbEngine reverb (params);
    delay.prepare (rate);
    reverb.prepare (rate);
    delay.parameterChanged (P::delayTime, 1.0f);
    delay.parameterChanged (P::delayFeedback, 0.6f);
    reverb.parameterChanged (P::reverbSize, 0.9f);

    auto threadSeconds = []
    {
        timespec t{};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
    };

    struct Times
    {
        double wall, computing;
    };

    float phase = 0.0f;
    auto runBlock = [&]
    {
        const auto start = std::chrono::steady_clock::now();
        const double startComputing = threadSeconds();
        for (int i = 0; i < blockSize; ++i)
        {
            phase = phase >= 1.0f ? phase - 1.0f : phase + 0.005f;
            float l = phase - 0.5f, r = 0.5f - phase;
            delay.processSample (l, r);
            reverb.processSample (l, r);
            benchmark::DoNotOptimize (l);
            benchmark::DoNotOptimize (r);
        }
        return Times{ std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count(), threadSeconds() - startComputing };
    };

    runBlock(); // the first touch of the lines' memory is no part of a switch
    std::vector<double> computing;
    computing.reserve (1000);
    double worstWall = 0.0;
    for (auto _ : benchState)
    {
        delay.parameterChanged (P::delayDryWet, 0.0f);
        reverb.parameterChanged (P::reverbDryWet, 0.0f);
        const auto off = runBlock();
        delay.parameterChanged (P::delayDryWet, 0.5f);
        reverb.parameterChanged (P::reverbDryWet, 0.5f);
        const auto on = runBlock();
        const double slowest = std::max (off.computing, on.computing);
        computing.push_back (slowest);
        worstWall = std::max ({ worstWall, off.wall, on.wall });
        benchState.SetIterationTime (slowest);
    }
    std::sort (computing.begin(), computing.end());
    benchState.counters["worst_block_us"] = computing.back() * 1.0e6;
    benchState.counters["p99_block_us"] = computing[computing.size() * 99 / 100] * 1.0e6;
    benchState.counters["median_block_us"] = computing[computing.size() / 2] * 1.0e6;
    benchState.counters["worst_wall_us"] = worstWall * 1.0e6;
    benchState.counters["block_duration_us"] = blockSize / rate * 1.0e6;
}
} // namespace

BENCHMARK (effectMixToZeroAndBack)->UseManualTime()->Unit (benchmark::kMicrosecond)->Iterations (500);
