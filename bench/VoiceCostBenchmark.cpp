#include <benchmark/benchmark.h>

#include <array>
#include <memory>

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/Dco.h"
#include "engine/EngineState.h"
#include "engine/HalfbandStage.h"
#include "engine/KivRandom.h"
#include "engine/LadderCore.h"
#include "engine/OscillatorBank.h"
#include "engine/VoiceFilter.h"
#include "engine/VoiceFilterBank.h"

// Where a voice's time goes, one part at a time, per base-rate sample of one voice (12 voices'
// worth per iteration, as the engine runs them): the filter as one voice computes it alone, the
// same twelve filters side by side in SIMD lanes, their coefficients, and the oscillator alone and
// in a voice's oscillator bank.
namespace
{
constexpr int voices = 12;
constexpr float rate = 48000.0f;

float input (int n) noexcept { return (float) ((n * 7919) % 1000) * 0.001f - 0.5f; }

void perVoiceSample (benchmark::State& state)
{
    state.SetItemsProcessed (state.iterations() * voices);
}

void filterOneVoiceAtATime (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    KivRandom::seed (1u);
    std::vector<VoiceFilter> filters (voices, VoiceFilter (rate));
    int n = 0;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (auto& f : filters)
            sum += f.process (input (n++), 0.5f, 0.5f);
        benchmark::DoNotOptimize (sum);
    }
    perVoiceSample (state);
}

/** state.range (0) filters side by side, rowsPerRun samples queued before they run; the time is
    for all of them. */
void runFilterBank (benchmark::State& state, int rowsPerRun)
{
    const int sounding = (int) state.range (0);
    juce::ScopedNoDenormals noDenormals;
    auto bank = std::make_unique<VoiceFilterBank>();
    bank->setSampleRate (rate);
    KivRandom::seed (1u);
    int n = 0;
    for (auto _ : state)
    {
        for (int row = 0; row < rowsPerRun; ++row)
        {
            for (int v = 0; v < sounding; ++v)
                bank->queue (v, input (n++), 0.5f, 0.5f);
            bank->endRow();
        }
        bank->processRows();
        benchmark::DoNotOptimize (bank->output (0, 0));
    }
    perVoiceSample (state);
    state.SetLabel (VoiceFilterBank::simdTargetName());
}

/** One sample of state.range (0) filters side by side (24: twelve unison voices, both sides),
    coefficients included. */
void filterLanes (benchmark::State& state) { runFilterBank (state, 1); }

/** The same, sixteen samples queued before they run, as a run of the engine queues them (the
    time is for all sixteen). */
void filterRows (benchmark::State& state) { runFilterBank (state, VoiceFilterBank::maxRows); }

/** Coefficients alone, one filter at a time (part of filterOneVoiceAtATime). */
void filterCoefficients (benchmark::State& state)
{
    KivRandom::seed (1u);
    std::vector<LadderCore> cores (voices, LadderCore (rate));
    float cv = 0.5f;
    for (auto _ : state)
    {
        for (auto& c : cores)
            c.updateCoefficients (cv, 0.5f);
        cv = cv > 0.6f ? 0.4f : cv + 1e-4f;
        benchmark::DoNotOptimize (cores[0].getCutoffCoefficient());
    }
    perVoiceSample (state);
}

/** The four half-band stages of one voice filter, one voice at a time. */
void halfbandOneVoiceAtATime (benchmark::State& state)
{
    struct Stages
    {
        HalfbandStage<4> up1, down2;
        HalfbandStage<8> up2, down1;
    };
    double wide[4], sharp[8];
    designHalfbandCoefficients (wide, 4, 0.255);
    designHalfbandCoefficients (sharp, 8, 0.01);
    std::vector<Stages> stages (voices);
    for (auto& s : stages)
    {
        s.up1.setCoefficients (wide);
        s.down2.setCoefficients (wide);
        s.up2.setCoefficients (sharp);
        s.down1.setCoefficients (sharp);
    }
    int n = 0;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (auto& s : stages)
        {
            float a, b, c, d, e, f;
            s.up1.upsample (input (n++), a, b);
            s.up2.upsample (a, c, d);
            s.up2.upsample (b, e, f);
            const float y0 = s.down1.downsample (c, d);
            const float y1 = s.down1.downsample (e, f);
            sum += s.down2.downsample (y0, y1);
        }
        benchmark::DoNotOptimize (sum);
    }
    perVoiceSample (state);
}

void oscillatorAllSources (benchmark::State& state)
{
    MidiOutBuffer midiOut;
    std::array<MpeNoteState, 128> notes;
    auto engineState = std::make_unique<EngineState> (midiOut, notes);
    engineState->sawOn = true;
    engineState->pulseOn = true;
    engineState->subOscOn = true;
    engineState->subOscVolume = 1.0f;
    engineState->noiseVolume = 0.01f;
    KivRandom::seed (1u);
    std::vector<Dco> oscillators (voices, Dco (rate, *engineState));
    for (auto _ : state)
    {
        float sum = 0.0f;
        int k = 0;
        for (auto& o : oscillators)
            o.process (sum, 48.0f + (float) (2 * k++), 1.0f);
        benchmark::DoNotOptimize (sum);
    }
    perVoiceSample (state);
}

/** The same sources in all twelve voices' oscillators side by side, with 1 (no unison) to 8
    oscillators per voice running; per oscillator sample. */
void oscillatorBank (benchmark::State& state)
{
    const int count = (int) state.range (0);
    VoiceParameters::Oscillator settings;
    settings.sawOn = settings.pulseOn = settings.subOscOn = true;
    settings.subOscVolume = 1.0f;
    settings.noiseVolume = 0.01f;
    KivRandom::seed (1u);
    auto bank = std::make_unique<OscillatorBank> (rate);
    for (int v = 0; v < voices; ++v)
        bank->seedVoice (v);
    for (auto _ : state)
    {
        for (int v = 0; v < voices; ++v)
        {
            float pitches[OscillatorBank::perVoice];
            const float pitch = 48.0f + (float) (2 * v);
            for (int j = 0; j < OscillatorBank::perVoice; ++j)
                pitches[j] = pitch + 0.1f * (float) j;
            bank->queue (v, pitches, count, 0.5f);
        }
        bank->process (settings);
        float sum = 0.0f;
        for (int v = 0; v < voices; ++v)
            for (int j = 0; j < count; ++j)
                sum += bank->output (v, j);
        benchmark::DoNotOptimize (sum);
    }
    state.SetItemsProcessed (state.iterations() * voices * count);
}
} // namespace

BENCHMARK (filterOneVoiceAtATime);
BENCHMARK (filterLanes)->Arg (24)->Arg (12)->Arg (8)->Arg (4)->Arg (1);
BENCHMARK (filterRows)->Arg (24)->Arg (12)->Arg (8)->Arg (1);
BENCHMARK (filterCoefficients);
BENCHMARK (halfbandOneVoiceAtATime);
BENCHMARK (oscillatorAllSources);
BENCHMARK (oscillatorBank)->Arg (1)->Arg (7);
