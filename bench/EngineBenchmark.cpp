#include <benchmark/benchmark.h>

#include <array>
#include <memory>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include "engine/Chorus.h"
#include "engine/DelayEngine.h"
#include "engine/KivRandom.h"
#include "engine/ReverbEngine.h"
#include "engine/SynthEngine.h"
#include "engine/VoiceManager.h"
#include "processor/AudioProcessorDummy.h"
#include "processor/MpeNoteState.h"
#include "processor/ParameterIds.h"
#include "processor/Params.h"
#include "processor/PresetSelectorInterface.h"

namespace ids = ParameterIds;

namespace
{
constexpr float sampleRate = 48000.0f;
constexpr int secondOfAudio = 48000;

struct NoPresets : PresetSelectorInterface
{
    juce::String getPresetsDirectory() override { return {}; }
    juce::String getCurrentPresetPath() override { return {}; }
    void loadPreset (juce::String, juce::String, juce::String) override {}
};

/** The engine and both output effects wired as the processor wires them. */
struct Rig
{
    juce::ScopedJuceInitialiser_GUI juce;
    AudioProcessorDummy processor;
    Params params { processor };
    NoPresets presets;
    MidiOutBuffer midiOut;
    std::array<MpeNoteState, 128> noteStates;
    std::unique_ptr<SynthEngine> engine;
    std::unique_ptr<DelayEngine> delay;
    std::unique_ptr<ReverbEngine> reverb;

    Rig (int voices, bool effects, float unison)
    {
        KivRandom::seed (1);
        engine = std::make_unique<SynthEngine> (params, presets, midiOut, noteStates, sampleRate);
        delay = std::make_unique<DelayEngine> (params);
        reverb = std::make_unique<ReverbEngine> (params);
        params.forEachParameter ([this] (const juce::String& id, juce::AudioParameterFloat& p) {
            engine->parameterChanged (id, p.get());
            delay->parameterChanged (id, p.get());
            reverb->parameterChanged (id, p.get());
        });
        delay->prepare (sampleRate);
        reverb->prepare (sampleRate);
        engine->setSampleRate (sampleRate);
        engine->attachOutputEffects (delay.get(), reverb.get());

        set (ids::maxpoly, 11.0f);
        set (ids::unisonovoices, unison);
        set (ids::dcosawenabled, 1.0f);
        set (ids::dcopulseenabled, 1.0f);
        set (ids::dcosuboscenabled, 1.0f);
        set (ids::adsrsustain, 1.0f);
        set (ids::chorus1enable, effects ? 1.0f : 0.0f);
        set (ids::chorus2enable, effects ? 1.0f : 0.0f);
        set (ids::delayDryWet, effects ? 0.5f : 0.0f);
        set (ids::delayFeedback, 0.6f);
        set (ids::reverbDryWet, effects ? 0.5f : 0.0f);
        set (ids::reverbSize, 0.9f);

        render (1); // carries out the voice reset the voice-count change asked for
        for (int v = 0; v < voices; ++v)
            engine->noteOn (1, 40 + 3 * v, 0.8f);
    }

    void set (const juce::String& id, float value)
    {
        engine->parameterChanged (id, value);
        delay->parameterChanged (id, value);
        reverb->parameterChanged (id, value);
    }

    float render (int samples) noexcept
    {
        float sum = 0.0f, l, r;
        for (int i = 0; i < samples; ++i)
        {
            engine->renderSample (l, r);
            sum += l + r;
        }
        return sum;
    }
};

/** One second of audio per iteration; "realtime_factor" is audio seconds per second of CPU. */
void renderEngine (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    Rig rig ((int) state.range (0), state.range (1) != 0, state.range (2) != 0 ? 1.0f : 0.0f);
    rig.render (secondOfAudio / 10);
    int sounding = 0;
    for (int v = 0; v < VoiceManager::numVoices; ++v)
        sounding += rig.engine->getVoiceManager().getVoice (v).gate ? 1 : 0;
    if (sounding != (int) state.range (0))
        state.SkipWithError ("not every voice is sounding");
    for (auto _ : state)
        benchmark::DoNotOptimize (rig.render (secondOfAudio));
    state.counters["realtime_factor"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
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
            l = 0.5f * random.nextFloat() - 0.25f + 0.5f * l;
            r = -l;
            effect (l, r);
        }
        benchmark::DoNotOptimize (l);
    }
    state.counters["realtime_factor"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
}

void chorusBothModes (benchmark::State& state)
{
    Chorus chorus (sampleRate);
    renderEffect (state, [&] (float& l, float& r) { chorus.processSample (l, r, true, true); });
}

void delayFullMix (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    AudioProcessorDummy processor;
    Params params (processor);
    DelayEngine delay (params);
    delay.prepare (sampleRate);
    delay.parameterChanged (ids::delayDryWet, 0.5f);
    delay.parameterChanged (ids::delayFeedback, 0.8f);
    renderEffect (state, [&] (float& l, float& r) { delay.processSample (l, r); });
}

void reverbFullMix (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    AudioProcessorDummy processor;
    Params params (processor);
    ReverbEngine reverb (params);
    reverb.prepare (sampleRate);
    reverb.parameterChanged (ids::reverbDryWet, 0.5f);
    reverb.parameterChanged (ids::reverbSize, 0.9f);
    renderEffect (state, [&] (float& l, float& r) { reverb.processSample (l, r); });
}
} // namespace

// Arguments: sounding voices, effects on, unison (6 voices) on.
BENCHMARK (renderEngine)
    ->ArgNames ({ "voices", "effects", "unison" })
    ->Args ({ 12, 0, 0 })
    ->Args ({ 12, 1, 0 })
    ->Args ({ 12, 1, 1 })
    ->Args ({ 1, 1, 0 })
    ->Unit (benchmark::kMillisecond)
    ->MinTime (2.0);
BENCHMARK (chorusBothModes)->Unit (benchmark::kMillisecond);
BENCHMARK (delayFullMix)->Unit (benchmark::kMillisecond);
BENCHMARK (reverbFullMix)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
