#include <benchmark/benchmark.h>

#include <array>
#include <memory>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include "engine/KivRandom.h"
#include "engine/SynthEngine.h"
#include "engine/VoiceManager.h"
#include "processor/AudioProcessorDummy.h"
#include "processor/ParameterIds.h"
#include "processor/Params.h"
#include "processor/PresetSelectorInterface.h"

namespace
{
struct NoPresets : PresetSelectorInterface
{
    juce::String getPresetsDirectory() override { return {}; }
    juce::String getCurrentPresetPath() override { return {}; }
    void loadPreset (juce::String, juce::String, juce::String) override {}
};

/** 12 held notes at 48 kHz with every source on; reports seconds of audio per CPU second. */
void renderTwelveVoices (benchmark::State& benchState, float unisonKnob)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::ScopedNoDenormals noDenormals;
    constexpr float rate = 48000.0f;
    KivRandom::seed (1u);

    AudioProcessorDummy processor;
    Params params (processor);
    MidiOutBuffer midiOut;
    std::array<MpeNoteState, 128> notes;
    for (auto& n : notes)
        n.setSampleRate (rate);
    NoPresets presets;
    SynthEngine engine (params, presets, midiOut, notes, rate);
    params.forEachParameter ([&] (const juce::String& id, juce::AudioParameterFloat& p)
                             { engine.parameterChanged (id, p.get()); });

    namespace P = ParameterIds;
    engine.parameterChanged (P::maxpoly, 11.0f);
    engine.parameterChanged (P::portamentomode, 0.0f);
    engine.parameterChanged (P::dcosawenabled, 1.0f);
    engine.parameterChanged (P::dcopulseenabled, 1.0f);
    engine.parameterChanged (P::dcosuboscenabled, 1.0f);
    engine.parameterChanged (P::dconoisevolume, 0.2f);
    engine.parameterChanged (P::adsrsustain, 1.0f);
    engine.parameterChanged (P::filterresonance, 0.5f);
    engine.parameterChanged (P::unisonovoices, unisonKnob);

    float l, r;
    for (int i = 0; i < 4800; ++i)
        engine.renderSample (l, r);
    for (int k = 0; k < 12; ++k)
        engine.noteOn (1, 48 + k * 2, 0.9f);

    constexpr int blockSize = 4800;
    for (auto _ : benchState)
    {
        float sum = 0.0f;
        for (int i = 0; i < blockSize; ++i)
        {
            engine.renderSample (l, r);
            sum += l + r;
        }
        benchmark::DoNotOptimize (sum);
    }

    const double seconds = (double) benchState.iterations() * blockSize / rate;
    benchState.counters["realTimeFactor"] = benchmark::Counter (seconds, benchmark::Counter::kIsRate);
    benchState.SetItemsProcessed (benchState.iterations() * blockSize);
}

void twelveVoicesUnisonOff (benchmark::State& s) { renderTwelveVoices (s, 0.0f); }
void twelveVoicesUnison6 (benchmark::State& s) { renderTwelveVoices (s, 1.0f); }
} // namespace

BENCHMARK (twelveVoicesUnisonOff)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK (twelveVoicesUnison6)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime();

BENCHMARK_MAIN();
