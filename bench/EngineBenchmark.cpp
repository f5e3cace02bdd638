/*
 * Times the synth engine rendering held chords. renderEngine reads its four arguments from
 * engineCases, builds an engine over a dummy processor, pushes every parameter's value into it and
 * then overrides the patch; with effects on, it also attaches a prepared delay and reverb. It
 * renders a warm-up, starts the notes, then renders a tenth of a second per iteration in
 * 256-sample runs and reports seconds of audio per second of process CPU time.
 */
#include <benchmark/benchmark.h>

#include "EngineCases.h"

#include <array>
#include <memory>
#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include "engine/DelayEngine.h"
#include "engine/KivRandom.h"
#include "engine/ReverbEngine.h"
#include "engine/SynthEngine.h"
#include "engine/VoiceManager.h"
#include "processor/AudioProcessorDummy.h"
#include "processor/ParameterIds.h"
#include "processor/Params.h"
#include "processor/PresetSelectorInterface.h"

namespace
{
// A preset selector with no folder and no current preset, whose loads do nothing.
struct NoPresets : PresetSelectorInterface
{
    juce::String getPresetsDirectory() override { return {}; }
    juce::String getCurrentPresetPath() override { return {}; }
    void loadPreset (juce::String, juce::String, juce::String) override {}
};

/** Held notes with every source on at resonance 0.5, optionally with chorus I and II, delay and
    reverb on; reports seconds of audio per CPU second. Arguments: sample rate, sounding voices
    (0..12), unison knob in percent, effects (0/1). */
void renderEngine (benchmark::State& benchState)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::ScopedNoDenormals noDenormals;
    const auto rate = (float) benchState.range (0);
    const auto sounding = (int) benchState.range (1);
    const auto unisonKnob = (float) benchState.range (2) / 100.0f;
    const bool effects = benchState.range (3) != 0;
    // A fixed seed makes the engine's random values repeat from run to run.
    KivRandom::seed (1u);

    AudioProcessorDummy processor;
    Params params (processor);
    MidiOutBuffer midiOut;
    std::array<MpeNoteState, 128> notes;
    for (auto& n : notes)
        n.setSampleRate (rate);
    NoPresets presets;
    SynthEngine engine (params, presets, midiOut, notes, rate);
    // Sends every parameter's current value, so the engine starts from the parameters' values
    // before the overrides below.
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

    DelayEngine delay (params);
    ReverbEngine reverb (params);
    // The delay and reverb are constructed either way, but they are prepared, set and attached
    // only with effects on.
    if (effects)
    {
        engine.parameterChanged (P::chorus1enable, 1.0f);
        engine.parameterChanged (P::chorus2enable, 1.0f);
        delay.prepare (rate);
        delay.parameterChanged (P::delayDryWet, 0.5f);
        delay.parameterChanged (P::delayTime, 0.4f);
        delay.parameterChanged (P::delayFeedback, 0.6f);
        reverb.prepare (rate);
        reverb.parameterChanged (P::reverbDryWet, 0.5f);
        reverb.parameterChanged (P::reverbSize, 0.9f);
        engine.attachOutputEffects (&delay, &reverb);
    }

    float l, r;
    // Renders 4800 samples before any note sounds, outside the timed loop.
    for (int i = 0; i < 4800; ++i)
        engine.renderSample (l, r);
    // Notes 48, 50, 52 and so on, two semitones apart; twelve voices reach 70.
    for (int k = 0; k < sounding; ++k)
        engine.noteOn (1, 48 + k * 2, 0.9f);

    // A tenth of a second per iteration, in host-sized runs as the processor renders them.
    const int blockSize = (int) rate / 10;
    constexpr int runLength = 256;
    std::vector<float> left ((std::size_t) blockSize), right ((std::size_t) blockSize);
    for (auto _ : benchState)
    {
        // At 44100 Hz the block is 4410 samples: 17 full runs and a last run of 58.
        for (int i = 0; i < blockSize; i += runLength)
            engine.renderBlock (left.data() + i, right.data() + i, std::min (runLength, blockSize - i));
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }

    // With MeasureProcessCPUTime the rate counter divides by CPU time, giving seconds of audio per
    // CPU second; at 48000 Hz each iteration adds 0.1 s.
    const double seconds = (double) benchState.iterations() * blockSize / rate;
    benchState.counters["realTimeFactor"] = benchmark::Counter (seconds, benchmark::Counter::kIsRate);
    benchState.SetItemsProcessed (benchState.iterations() * blockSize);
}
} // namespace

BENCHMARK (renderEngine)
    ->Apply (engineCases)
    ->Unit (benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

BENCHMARK_MAIN();
