#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/KivRandom.h"
#include "engine/SynthEngine.h"
#include "processor/AudioProcessorDummy.h"
#include "processor/MpeNoteState.h"
#include "processor/ParameterIds.h"
#include "processor/Params.h"
#include "processor/PresetSelectorInterface.h"

namespace ids = ParameterIds;

// A note's expression at rest is read once per run instead of stepped every sample. Runs must
// still give, bit for bit, what the same samples give one at a time, also when the arpeggiator
// moves a voice from a resting note to a moving one inside a run.
namespace
{
struct NoPresets : PresetSelectorInterface
{
    juce::String getPresetsDirectory() override { return {}; }
    juce::String getCurrentPresetPath() override { return {}; }
    void loadPreset (juce::String, juce::String, juce::String) override {}
};

/** An engine with its own note records, built from the same random seed. */
struct Rig
{
    static constexpr float rate = 48000.0f;
    AudioProcessorDummy processor;
    Params params{ processor };
    NoPresets presets;
    MidiOutBuffer midiOut;
    std::array<MpeNoteState, 128> notes;
    std::unique_ptr<SynthEngine> engine;

    Rig()
    {
        KivRandom::seed (99u);
        for (auto& n : notes)
            n.setSampleRate (rate);
        engine = std::make_unique<SynthEngine> (params, presets, midiOut, notes, rate);
        params.forEachParameter ([this] (const juce::String& id, juce::AudioParameterFloat& p)
                                 { engine->parameterChanged (id, p.get()); });
        engine->parameterChanged (ids::maxpoly, 11.0f);
        engine->parameterChanged (ids::arpenabled, 1.0f);
        engine->parameterChanged (ids::arpsyncenabled, 0.0f);
        engine->parameterChanged (ids::arprate, 1.0f); // 25 steps a second, most inside runs
        engine->parameterChanged (ids::voicehold, 1.0f);
        engine->parameterChanged (ids::controlbenderfilter, 1.0f);
        engine->parameterChanged (ids::controlbenderdco, 1.0f);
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
                                r.notes[64].setPitchTarget (k % 2 == 0 ? 0.8f : -0.5f);
                                r.notes[64].setTimbreTarget (0.1f * (float) k);
                            } });
    events.push_back ({ 9000, [] (Rig& r)
                        { r.notes[60].setPressureTarget (0.9f); } });
    events.push_back ({ 14000, [] (Rig& r)
                        { r.notes[60].releaseTargets(); } });
    constexpr int total = 24000;

    const auto bySample = render (events, total, false);
    const auto inRuns = render (events, total, true);
    ASSERT_EQ (inRuns, bySample);

    Events restingOnly (events.begin(), events.begin() + 2);
    EXPECT_NE (render (restingOnly, total, true), inRuns) << "the expression must be heard";
}
