#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include "hosting/PluginHost.h"

// The whole plug-in through its VST3 format layer: twelve voices sounding, chorus, delay and reverb
// on, 48 kHz, blocks of 256. Reports the real-time factor (seconds of audio per second of CPU).
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

/** Parameters by the name a host shows (VST3 hands hosts numeric IDs). */
void setParameter (juce::AudioPluginInstance& plugin, const juce::String& name, float normalised)
{
    for (auto* parameter : PluginHost::ownParameters (plugin))
        if (parameter->getName (64) == name)
        {
            parameter->setValueNotifyingHost (normalised);
            return;
        }
}

void wholePluginTwelveVoices (benchmark::State& state)
{
    juce::String error;
    auto plugin = PluginHost::loadPlugin (juce::File (LUMORA_VST3_PATH), sampleRate, blockSize, error);
    if (plugin == nullptr)
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }

    setParameter (*plugin, "max voices", 1.0f);
    setParameter (*plugin, "chorus 1", 1.0f);
    setParameter (*plugin, "chorus 2", 1.0f);
    setParameter (*plugin, "FX Delay Dry / Wet", 0.6f);
    setParameter (*plugin, "FX Reverb Dry / Wet", 0.8f);
    setParameter (*plugin, "sustain", 1.0f);

    plugin->setRateAndBufferSizeDetails (sampleRate, blockSize);
    plugin->prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> block (juce::jmax (2, plugin->getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;
    for (int note = 48; note < 60; ++note)
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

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
    if (block.getMagnitude (0, 0, blockSize) < 1.0e-3f)
        state.SkipWithError ("the chord is not sounding");

    state.counters["realtime_factor"] = benchmark::Counter ((double) samples / sampleRate, benchmark::Counter::kIsRate);
    plugin->releaseResources();
}
} // namespace

BENCHMARK (wholePluginTwelveVoices)->Unit (benchmark::kMicrosecond)->MinTime (3.0);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
