#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "engine/Chorus.h"
#include "engine/DelayEngine.h"
#include "engine/KivRandom.h"
#include "engine/ReverbEngine.h"
#include "processor/ParameterIds.h"
#include "support/SimdTargets.h"
#include "tests/engine/EffectTestSupport.h"

using namespace EffectTestSupport;
namespace ids = ParameterIds;

// The engine runs the output effects over runs of samples; every run must give, bit for bit, what
// the same samples give one at a time, whatever the run lengths, the rate (down to rates where a
// run is longer than a line) and the settings changed between runs.
namespace
{
constexpr int runLengths[] = { 1, 7, 64, 200, 33, 256, 5, 90 };
constexpr float rates[] = { 1000.0f, 4000.0f, 44100.0f, 96000.0f };

/** Renders noise through two instances, one sample at a time and in runs; `between` changes both
    the same way before each run (its argument counts the runs). */
template <typename Effect>
void expectRunsMatchSamples (Effect& bySample, Effect& inRuns, int totalSamples,
                             const std::function<void (Effect&, int)>& between, const std::string& label)
{
    juce::ScopedNoDenormals noDenormals;
    Noise noise;
    std::vector<float> left, right;
    int run = 0;
    for (int start = 0; start < totalSamples; ++run)
    {
        const int count = std::min (runLengths[(size_t) run % std::size (runLengths)], totalSamples - start);
        between (bySample, run);
        between (inRuns, run);
        left.resize ((size_t) count);
        right.resize ((size_t) count);
        for (int i = 0; i < count; ++i)
        {
            left[(size_t) i] = 0.5f * noise.next();
            right[(size_t) i] = 0.5f * noise.next();
        }
        auto expectedLeft = left, expectedRight = right;
        for (int i = 0; i < count; ++i)
            bySample.processSample (expectedLeft[(size_t) i], expectedRight[(size_t) i]);
        inRuns.processBlock (left.data(), right.data(), count);
        ASSERT_EQ (std::memcmp (left.data(), expectedLeft.data(), left.size() * sizeof (float)), 0) << label << ", run " << run;
        ASSERT_EQ (std::memcmp (right.data(), expectedRight.data(), right.size() * sizeof (float)), 0) << label << ", run " << run;
        start += count;
    }
}

/** The chorus with its mode switches as the engine hands them over. */
struct ChorusWithModes
{
    Chorus chorus;
    bool modeI = true, modeII = true;
    explicit ChorusWithModes (float rate) : chorus (rate) {}
    void processSample (float& l, float& r) { chorus.processSample (l, r, modeI, modeII); }
    void processBlock (float* l, float* r, int n) { chorus.processBlock (l, r, n, modeI, modeII); }
};
} // namespace

TEST (EffectRuns, ChorusRunsGiveWhatSamplesGive)
{
    forBaselineAndWidestSimdTarget ([] (const std::string& target)
                                    {
        for (const float rate : rates)
        {
            ChorusWithModes a (rate), b (rate);
            expectRunsMatchSamples<ChorusWithModes> (a, b, (int) rate, [] (ChorusWithModes& c, int run)
                                                     {
                // Both, each alone (the other stands still), both again, now and then neither.
                c.modeI = run % 7 != 3 && run % 11 != 5;
                c.modeII = run % 5 != 2 && run % 11 != 5; }, target + " at " + std::to_string (rate));
        } });
}

TEST (EffectRuns, DelayRunsGiveWhatSamplesGive)
{
    forBaselineAndWidestSimdTarget ([] (const std::string& target)
                                    {
        for (const float rate : rates)
        {
            ParameterSet parameters;
            DelayEngine a (parameters.params), b (parameters.params);
            for (auto* delay : { &a, &b })
            {
                delay->prepare (rate);
                delay->parameterChanged (ids::delayDryWet, 0.6f);
                delay->parameterChanged (ids::delayTime, 0.05f);
                delay->parameterChanged (ids::delayFeedback, 0.9f);
                delay->parameterChanged (ids::delayTone, 0.2f);
            }
            expectRunsMatchSamples<DelayEngine> (a, b, (int) rate * 2, [] (DelayEngine& d, int run)
                                                 {
                if (run == 20)
                    d.parameterChanged (ids::delayTime, 0.01f); // a glide over the following runs
                if (run == 45)
                    d.parameterChanged (ids::delayTone, 0.9f);
                if (run == 60)
                    d.requestClear();
                if (run == 70)
                    d.parameterChanged (ids::delaySpread, 0.8f); }, target + " at " + std::to_string (rate));
        } });
}

// Right after a clear the line reads as silence until it has been written as far back as it
// reads. With the time settled, runs go through the lines in passes; they must give that silence
// on exactly the samples that sample-by-sample processing gives it.
TEST (EffectRuns, DelayRunsRightAfterAClearGiveWhatSamplesGive)
{
    for (const float rate : { 44100.0f, 96000.0f })
    {
        ParameterSet parameters;
        DelayEngine a (parameters.params), b (parameters.params);
        for (auto* delay : { &a, &b })
        {
            delay->prepare (rate);
            delay->parameterChanged (ids::delayDryWet, 0.6f);
            delay->parameterChanged (ids::delayTime, 0.02f);
            delay->parameterChanged (ids::delayFeedback, 0.7f);
        }
        const auto nothing = [] (DelayEngine&, int) {};
        const auto label = "at " + std::to_string (rate);
        // The time settles, and the whole four-second line is written.
        expectRunsMatchSamples<DelayEngine> (a, b, (int) (4.5f * rate), nothing, label);
        a.requestClear();
        b.requestClear();
        // The echo distance is about 50 ms: silence, then echoes again.
        expectRunsMatchSamples<DelayEngine> (a, b, (int) (0.5f * rate), nothing, label + " after the clear");
    }
}

TEST (EffectRuns, ReverbRunsGiveWhatSamplesGive)
{
    forBaselineAndWidestSimdTarget ([] (const std::string& target)
                                    {
        for (const float rate : rates)
        {
            ParameterSet parameters;
            ReverbEngine a (parameters.params), b (parameters.params);
            for (auto* reverb : { &a, &b })
            {
                KivRandom::seed (4242);
                reverb->prepare (rate);
                reverb->parameterChanged (ids::reverbDryWet, 0.7f);
                reverb->parameterChanged (ids::reverbSize, 0.3f);
                reverb->parameterChanged (ids::reverbDelay, 0.2f);
                reverb->parameterChanged (ids::reverbTone, 0.3f);
            }
            expectRunsMatchSamples<ReverbEngine> (a, b, (int) rate * 2, [] (ReverbEngine& r, int run)
                                                  {
                if (run == 30)
                    r.parameterChanged (ids::reverbSize, 1.0f);
                if (run == 40)
                    r.parameterChanged (ids::reverbTone, 0.8f);
                if (run == 50)
                    r.requestClear(); // sample by sample again until every line is written through
                if (run == 65)
                    r.parameterChanged (ids::reverbDelay, 0.9f); }, target + " at " + std::to_string (rate));
        } });
}
