#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

#include "engine/Chorus.h"
#include "engine/DelayEngine.h"
#include "engine/KivRandom.h"
#include "engine/ReverbEngine.h"
#include "processor/ParameterIds.h"
#include "tests/engine/EffectTestSupport.h"

using namespace EffectTestSupport;
namespace ids = ParameterIds;

// Hosts run at any rate from 8 kHz to 768 kHz, standard or not. Each output effect at its largest
// settings takes a short burst at the standard rates, at rates a few hertz beside them and at some
// odd ones: what comes out is finite, stays near full scale and still sounds after the burst. A
// filter that runs away near 0 Hz at one rate grows by orders of magnitude within the render.
namespace
{
std::vector<float> sweptRates()
{
    std::vector<float> rates;
    for (const float standard : { 8000.0f, 11025.0f, 16000.0f, 22050.0f, 32000.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f,
                                  176400.0f, 192000.0f, 352800.0f, 384000.0f, 705600.0f, 768000.0f })
        for (const float offset : { 0.0f, -3.0f, 1.0f, 3.0f })
            if (standard + offset >= 8000.0f && standard + offset <= 768000.0f)
                rates.push_back (standard + offset);
    for (const float odd : { 9600.0f, 12345.0f, 37800.0f, 64000.0f, 123457.0f, 250000.0f, 333333.0f, 640000.0f })
        rates.push_back (odd);
    // Highest first, so the delay's lines keep their first allocation.
    std::sort (rates.rbegin(), rates.rend());
    return rates;
}

using Process = std::function<void (float*, float*, int)>;

struct EffectCase
{
    juce::String name;
    float seconds;
    float loudest;   // peak allowed; the burst peaks at 0.5
    double quietest; // RMS after the burst below which the effect counts as silent
    std::function<Process (float rate)> prepare;
};

struct Outcome
{
    bool finite;
    float peak;
    double tail; // RMS after the burst, of the quieter side
};

/** 20 ms of noise over a DC offset (so anything that runs away near 0 Hz is driven), then
    silence; rendered in blocks as the engine renders. */
Outcome play (const Process& process, float rate, float seconds)
{
    juce::ScopedNoDenormals noDenormals;
    const auto total = (size_t) (seconds * rate);
    const auto burst = (size_t) (0.02f * rate);
    std::vector<float> left (total, 0.0f), right (total, 0.0f);
    Noise noise;
    for (size_t i = 0; i < burst; ++i)
    {
        left[i] = 0.25f + 0.25f * noise.next();
        right[i] = 0.25f + 0.25f * noise.next();
    }
    constexpr size_t block = 512;
    for (size_t start = 0; start < total; start += block)
        process (left.data() + start, right.data() + start, (int) std::min (block, total - start));
    return { allFinite (left) && allFinite (right), std::max (peakAbs (left), peakAbs (right)),
             std::min (rms (left, burst, total), rms (right, burst, total)) };
}
} // namespace

TEST (EffectSampleRates, EveryEffectAtItsLargestSettingsStaysBoundedAndSoundsAtAnyRate)
{
    ParameterSet parameterSet;
    ReverbEngine reverb (parameterSet.params);
    DelayEngine delay (parameterSet.params);
    std::unique_ptr<Chorus> chorus;

    std::vector<EffectCase> cases;
    // The tone's ends. At 0 both cutoffs lie nearest 0 Hz (a 10 Hz high-pass, the default tone's
    // too, and an 88 Hz low-pass), and a runaway there takes a third of a second to grow past
    // full scale. At 1 both lie nearest Nyquist, and at the lowest rates the high-pass leaves only
    // a sliver of the band. No pre-delay, so the tail falls into the render; wet only.
    for (const auto& [tone, seconds, quietest] : { std::tuple (0.0f, 0.35f, 5.0e-3), std::tuple (1.0f, 0.2f, 1.0e-4) })
        cases.push_back ({ "reverb, tone " + juce::String (tone, 1), seconds, 1.0f, quietest, [&, tone = tone] (float rate) -> Process
                           {
                               KivRandom::seed (77);
                               reverb.prepare (rate);
                               reverb.parameterChanged (ids::reverbDryWet, 1.0f);
                               reverb.parameterChanged (ids::reverbSize, 1.0f);
                               reverb.parameterChanged (ids::reverbDelay, 0.0f);
                               reverb.parameterChanged (ids::reverbTone, tone);
                               return [&] (float* l, float* r, int n)
                               { reverb.processBlock (l, r, n); };
                           } });
    // The shortest time, so that several full-feedback repeats fall into the render. The echoes
    // come out at five times the line's level, so the bound is 6 dB over full scale.
    for (const float tone : { 0.0f, 1.0f })
        cases.push_back ({ "delay, tone " + juce::String (tone, 1), 0.2f, 2.0f, 5.0e-3, [&, tone] (float rate) -> Process
                           {
                               delay.prepare (rate);
                               delay.parameterChanged (ids::delayDryWet, 1.0f);
                               delay.parameterChanged (ids::delayFeedback, 1.0f);
                               delay.parameterChanged (ids::delayTime, 0.0f);
                               delay.parameterChanged (ids::delaySpread, 0.0f);
                               delay.parameterChanged (ids::delayTone, tone);
                               return [&] (float* l, float* r, int n)
                               { delay.processBlock (l, r, n); };
                           } });
    // Dry plus wet, so the bound is 6 dB over full scale.
    cases.push_back ({ "both choruses", 0.1f, 2.0f, 5.0e-3, [&] (float rate) -> Process
                       {
                           chorus = std::make_unique<Chorus> (rate);
                           return [&] (float* l, float* r, int n)
                           { chorus->processBlock (l, r, n, true, true); };
                       } });

    for (const auto& effect : cases)
    {
        juce::String failures;
        for (const float rate : sweptRates())
        {
            const auto outcome = play (effect.prepare (rate), rate, effect.seconds);
            if (! outcome.finite || outcome.peak > effect.loudest || outcome.tail < effect.quietest)
                failures << " " << (int) rate << " (" << (outcome.finite ? "" : "not finite, ") << "peak " << outcome.peak
                         << ", tail " << outcome.tail << ")";
        }
        EXPECT_TRUE (failures.isEmpty()) << effect.name << " at" << failures;
    }
}
