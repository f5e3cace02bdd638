#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "processor/ParameterIds.h"
#include "support/EngineHarness.h"

namespace ids = ParameterIds;

// A note's expression at rest is read once per run instead of stepped every sample. Runs must
// still give, bit for bit, what the same samples give one at a time, also when the arpeggiator
// moves a voice from a resting note to a moving one inside a run.
namespace
{
/** The default sound with the arpeggiator stepping fast and the expression reaching pitch and
    cutoff. */
struct Rig : EngineHarness
{
    Rig() : EngineHarness (48000.0f, false)
    {
        set (ids::maxpoly, 11.0f);
        set (ids::arpenabled, 1.0f);
        set (ids::arpsyncenabled, 0.0f);
        set (ids::arprate, 1.0f); // 25 steps a second, most inside runs
        set (ids::voicehold, 1.0f);
        set (ids::controlbenderfilter, 1.0f);
        set (ids::controlbenderdco, 1.0f);
    }
};

/** Between samples (as the processor sets targets between runs): sample position, change. */
using Events = std::vector<std::pair<int, std::function<void (Rig&)>>>;

std::vector<float> render (const Events& events, int total, bool inRuns)
{
    juce::ScopedNoDenormals noDenormals;
    Rig rig;
    std::vector<float> left ((size_t) total), right ((size_t) total);
    size_t next = 0;
    for (int s = 0; s < total;)
    {
        while (next < events.size() && events[next].first <= s)
            events[next++].second (rig);
        int end = next < events.size() ? std::min (total, events[next].first) : total;
        if (! inRuns)
            end = s + 1;
        for (int i = s; i < end; i += 256)
            rig.engine->renderBlock (left.data() + i, right.data() + i, std::min (256, end - i));
        s = end;
    }
    left.insert (left.end(), right.begin(), right.end());
    return left;
}
} // namespace

TEST (NoteExpressionRuns, RunsGiveWhatSamplesGiveWhileTheArpeggiatorMovesVoicesBetweenNotes)
{
    // Note 64's pitch and timbre keep moving while note 60 rests (until its pressure moves too);
    // the arpeggio alternates the voices between them inside the runs.
    Events events = { { 0, [] (Rig& r)
                        { r.engine->noteOn (1, 60, 0.9f); } },
                      { 0, [] (Rig& r)
                        { r.engine->noteOn (1, 64, 0.7f); } } };
    for (int k = 1; k < 12; ++k)
        events.push_back ({ k * 1500, [k] (Rig& r)
                            {
                                r.mpeNotes[64].setPitchTarget (k % 2 == 0 ? 0.8f : -0.5f);
                                r.mpeNotes[64].setTimbreTarget (0.1f * (float) k);
                            } });
    events.push_back ({ 9000, [] (Rig& r)
                        { r.mpeNotes[60].setPressureTarget (0.9f); } });
    events.push_back ({ 14000, [] (Rig& r)
                        { r.mpeNotes[60].releaseTargets(); } });
    constexpr int total = 24000;

    const auto bySample = render (events, total, false);
    const auto inRuns = render (events, total, true);
    ASSERT_EQ (inRuns, bySample);

    Events restingOnly (events.begin(), events.begin() + 2);
    EXPECT_NE (render (restingOnly, total, true), inRuns) << "the expression must be heard";
}
