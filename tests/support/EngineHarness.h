#pragma once

#include <array>
#include <memory>
#include <utility>
#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/KivRandom.h"
#include "engine/SynthEngine.h"
#include "engine/Voice.h"
#include "engine/VoiceManager.h"
#include "processor/AudioProcessorDummy.h"
#include "processor/ParameterIds.h"
#include "processor/Params.h"
#include "processor/PresetSelectorInterface.h"

struct StubPresetSelector : PresetSelectorInterface
{
    juce::String getPresetsDirectory() override { return {}; }
    juce::String getCurrentPresetPath() override { return {}; }
    void loadPreset (juce::String, juce::String, juce::String) override {}
};

/** A synth engine driven directly: primed with every parameter's default like the processor does,
    then set to a plain test sound (saw only, filter wide open, no resonance, instant envelope,
    velocity ignored) with the voices' drifts pinned to their midpoints. */
struct EngineHarness
{
    explicit EngineHarness (float sampleRate, bool plainSound = true)
    {
        KivRandom::seed (20240601u);
        for (auto& note : mpeNotes)
            note.setSampleRate (sampleRate);
        engine = std::make_unique<SynthEngine> (params, presetSelector, midiOut, mpeNotes, sampleRate);
        params.forEachParameter ([this] (const juce::String& id, juce::AudioParameterFloat& p)
                                 { engine->parameterChanged (id, p.get()); });

        for (int i = 0; i < VoiceManager::numVoices; ++i)
            voices().getVoice (i).setDrift (1.0f, 1.0f, 1.0f, 1.0f);

        if (plainSound)
            setPlainSound();

        // Voices come out of a rate change "active" until their first sample settles them, and the
        // output volume fades in from silence: let both settle before a test plays.
        render ((int) (sampleRate * 0.3f));
    }

    void setPlainSound()
    {
        namespace P = ParameterIds;
        for (const auto& [id, value] : std::initializer_list<std::pair<juce::String, float>>{
                 { P::dcosawenabled, 1.0f }, { P::dcopulseenabled, 0.0f }, { P::dcosuboscenabled, 0.0f }, { P::dconoisevolume, 0.0f }, { P::filtercutoff, 1.0f }, { P::filterresonance, 0.0f }, { P::filterenvelopevalue, 0.0f }, { P::filtermodulationvalue, 0.0f }, { P::filterkeyboardvalue, 0.0f }, { P::controlvelocityenvelope, 0.0f }, { P::controlvelocityvolume, 0.0f }, { P::controlbenderfilter, 0.0f }, { P::dcolfovalue, 0.0f }, { P::controlMwLfoDco, 0.0f }, { P::adsrattack, 0.0f }, { P::adsrdecay, 0.0f }, { P::adsrsustain, 1.0f }, { P::adsrrelease, 0.0f }, { P::vcamode, 0.0f }, { P::portamentomode, 0.0f }, { P::unisonovoices, 0.0f }, { P::masterfinetune, 0.5f }, { P::octavetranspose, 0.5f }, { P::keytranspose, 12.0f }, { P::pitchwheel, 0.5f }, { P::modulationwheel, 0.0f }, { P::hpfvalue, 0.0f }, { P::maxpoly, 11.0f }, { P::voicemode, 0.0f }, { P::engineoff, 0.0f }, { P::mtsEnabled, 0.0f }, { P::mpeEnabled, 0.0f }, { P::arpenabled, 0.0f }, { P::chorus1enable, 0.0f }, { P::chorus2enable, 0.0f } })
            set (id, value);
        engine->getVoiceManager().resetIfRequested();
    }

    void set (const juce::String& id, float value) { engine->parameterChanged (id, value); }

    VoiceManager& voices() { return engine->getVoiceManager(); }
    EngineState& state() { return engine->getEngineState(); }

    /** Renders n samples of the whole chain as one block. */
    std::pair<std::vector<float>, std::vector<float>> render (int n)
    {
        juce::ScopedNoDenormals noDenormals;
        engine->beginBlock();
        std::vector<float> left ((size_t) n), right ((size_t) n);
        for (int i = 0; i < n; ++i)
            engine->renderSample (left[(size_t) i], right[(size_t) i]);
        return { std::move (left), std::move (right) };
    }

    std::vector<float> renderLeft (int n) { return render (n).first; }

    AudioProcessorDummy processor;
    Params params{ processor };
    MidiOutBuffer midiOut;
    std::array<MpeNoteState, 128> mpeNotes;
    StubPresetSelector presetSelector;
    std::unique_ptr<SynthEngine> engine;
};
