#pragma once

#include <array>
#include <memory>

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/SynthEngine.h"
#include "processor/AudioProcessorDummy.h"
#include "processor/MpeNoteState.h"
#include "processor/Params.h"
#include "processor/PresetSelectorInterface.h"

/** A whole engine on its own parameter set, registered and primed as the processor does it, so
    parameter changes reach it through the parameter trees. */
struct EngineTestFixture : ::testing::Test
{
    struct NoPresets : PresetSelectorInterface
    {
        juce::String getPresetsDirectory() override { return {}; }
        juce::String getCurrentPresetPath() override { return {}; }
        void loadPreset (juce::String, juce::String, juce::String) override {}
    };

    AudioProcessorDummy processor;
    Params params{ processor };
    NoPresets presets;
    MidiOutBuffer midiOut;
    std::array<MpeNoteState, 128> noteStates;
    std::unique_ptr<SynthEngine> engine;
    float sampleRate = 48000.0f;

    void buildEngine (float rate)
    {
        sampleRate = rate;
        engine.reset();
        engine = std::make_unique<SynthEngine> (params, presets, midiOut, noteStates, rate);
        params.forEachParameter ([this] (const juce::String& id, juce::AudioParameterFloat& parameter)
                                 {
            params.treeFor (id).addParameterListener (id, engine.get());
            engine->parameterChanged (id, parameter.get()); });
        engine->setSampleRate (rate);
    }

    void SetUp() override { buildEngine (sampleRate); }
    void TearDown() override { engine.reset(); }

    /** Sets a parameter in its own range, as a host or the editor would. */
    void set (const juce::String& id, float value)
    {
        auto* parameter = params.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        *parameter = value;
    }

    void renderSamples (int count)
    {
        juce::ScopedNoDenormals noDenormals;
        float l, r;
        for (int i = 0; i < count; ++i)
            engine->renderSample (l, r);
    }
};
