#include <benchmark/benchmark.h>

#include "../EngineCases.h"

#include <cstdlib>
#include <vector>

#include <juce_events/juce_events.h>

#include "hosting/PluginHost.h"

// The whole plug-in through its VST3 format layer, blocks of 256: held notes with every source on at
// resonance 0.5, with or without chorus, delay and reverb. Reports the real-time factor (seconds of
// audio per second of CPU).
namespace
{
constexpr int blockSize = 256;

/** Parameters by the name a host shows (VST3 hands hosts numeric IDs); false when none has it. */
bool setParameter (juce::AudioPluginInstance& plugin, const juce::String& name, float normalised)
{
    for (auto* parameter : PluginHost::ownParameters (plugin))
        if (parameter->getName (64) == name)
        {
            parameter->setValueNotifyingHost (normalised);
            return true;
        }
    return false;
}

/** Arguments: sample rate, sounding voices (0..12), unison knob in percent, effects (0/1). */
void wholePlugin (benchmark::State& state)
{
    const auto sampleRate = (double) state.range (0);
    const auto sounding = (int) state.range (1);
    const auto unison = (float) state.range (2) / 100.0f;
    const bool effects = state.range (3) != 0;
    juce::String error;
    // LUMORA_BENCH_VST3 names another build of the plug-in (to compare two builds in one run).
    const auto* otherBuild = std::getenv ("LUMORA_BENCH_VST3");
    const juce::File bundle (otherBuild != nullptr ? juce::String (otherBuild) : juce::String (LUMORA_VST3_PATH));
    auto plugin = PluginHost::loadPlugin (bundle, sampleRate, blockSize, error);
    if (plugin == nullptr)
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }

    // The patch and the notes the engine's benchmark plays, so the two figures differ only by what
    // the plug-in adds.
    struct Setting
    {
        const char* name;
        float value;
    };
    std::vector<Setting> patch{ { "max voices", 1.0f }, { "portamento mode", 0.0f }, { "dco saw enabled", 1.0f }, { "dco pulse enabled", 1.0f }, { "dco sub osc enabled", 1.0f }, { "dco noise volume", 0.2f }, { "filter resonance", 0.5f }, { "Unisono Voices", unison } };
    if (effects)
        patch.insert (patch.end(), { { "chorus 1", 1.0f }, { "chorus 2", 1.0f }, { "FX Delay Dry / Wet", 0.5f }, { "FX Delay Time", 0.4f }, { "FX Delay Feedback", 0.6f }, { "FX Reverb Dry / Wet", 0.5f }, { "FX Reverb Size", 0.9f } });
    patch.push_back ({ "sustain", 1.0f });
    bool found = true;
    for (const auto& setting : patch)
        found = setParameter (*plugin, setting.name, setting.value) && found;

    if (! found)
    {
        state.SkipWithError ("a parameter the benchmark sets is missing");
        return;
    }

    plugin->setRateAndBufferSizeDetails (sampleRate, blockSize);
    plugin->prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> block (juce::jmax (2, plugin->getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;
    // The parameter changes reach the plug-in with its first block; a new voice count there releases
    // every voice, so the notes come one block later.
    plugin->processBlock (block, midi);
    for (int k = 0; k < sounding; ++k)
        midi.addEvent (juce::MidiMessage::noteOn (1, 48 + k * 2, 0.9f), 0);

    // Let the chord settle before measuring.
    for (int i = 0; i < 200; ++i)
    {
        plugin->processBlock (block, midi);
        midi.clear();
    }

    std::int64_t samples = 0;
    for (auto _ : state)
    {
        block.clear();
        plugin->processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
        samples += blockSize;
    }

    // A silent chord would measure nothing worth knowing.
    if (sounding > 0 && block.getMagnitude (0, 0, blockSize) < 1.0e-3f)
        state.SkipWithError ("the chord is not sounding");

    state.counters["realtime_factor"] = benchmark::Counter ((double) samples / sampleRate, benchmark::Counter::kIsRate);
    plugin->releaseResources();
}
} // namespace

BENCHMARK (wholePlugin)
    ->Apply (engineCases)
    ->Unit (benchmark::kMicrosecond)
    ->MinTime (1.0);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
