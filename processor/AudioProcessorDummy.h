/*
 * A processor that does nothing: it declares a stereo input and a stereo output bus, both off by
 * default, renders and reports nothing, and has no editor, no programs and no saved state. Every
 * override returns an empty string, zero, false or null.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Carries the host-less parameter tree; no host ever loads it, so its parameters stay invisible. */
class AudioProcessorDummy : public juce::AudioProcessor
{
public:
    /* The false flags declare both buses inactive, so no channels are in use until something
       enables them. */
    AudioProcessorDummy()
        : juce::AudioProcessor (BusesProperties()
                                    .withInput ("Input", juce::AudioChannelSet::stereo(), false)
                                    .withOutput ("Output", juce::AudioChannelSet::stereo(), false))
    {
    }

    const juce::String getName() const override { return {}; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    void processBlock (juce::AudioBuffer<double>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 0; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    /* Neither saving nor restoring does anything, so nothing about this processor survives a host
       session. */
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};
