#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/Dir60Link.h"
#include "processor/KivAAXClientExtensions.h"
#include "processor/KivMidiProcessorBase.h"
#include "processor/KivMpeProcessor.h"
#include "processor/MidiOutBuffer.h"
#include "processor/MpeKeyboardHandOver.h"
#include "processor/NoteExpressionCapabilities.h"
#include "processor/Params.h"
#include "processor/PresetSelectorInterface.h"
#include "state/KivProperties.h"
#include "state/ProgramState.h"

class SynthEngine;
class DelayEngine;
class ReverbEngine;

/** The plug-in's audio processor: builds, wires and owns every part of the audio side. */
class KivCore : public juce::AudioProcessor,
                public juce::AsyncUpdater,
                public PresetSelectorInterface,
                public NoteExpressionCapabilities
{
public:
    KivCore();
    ~KivCore() override;

    const juce::String getName() const override { return "Kiv-Lumora-V2"; }

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlock (juce::AudioBuffer<double>&, juce::MidiBuffer&) override {}
    bool supportsDoublePrecisionProcessing() const override { return false; }
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool supportsMPE() const override { return true; }
    bool isMidiEffect() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "default"; }
    void changeProgramName (int, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    void getCurrentProgramStateInformation (juce::MemoryBlock& destData) override { getStateInformation (destData); }
    void setCurrentProgramStateInformation (const void* data, int sizeInBytes) override { setStateInformation (data, sizeInBytes); }

    /** The program document of the current state; a non-empty preset name first renames the program. */
    juce::XmlElement createStateXml (const juce::String& presetName);

    /** Applies a program document: a host restore when the preset name is empty, a preset load otherwise. */
    void restoreStateXml (const juce::XmlElement* root, const juce::String& presetName);

    const juce::String getInputChannelName (int index) const override { return juce::String (index + 1); }
    const juce::String getOutputChannelName (int index) const override { return juce::String (index + 1); }
    bool isInputChannelStereoPair (int) const override { return true; }
    bool isOutputChannelStereoPair (int) const override { return true; }

    juce::int32 getAAXPluginIDForMainBusConfig (const juce::AudioChannelSet& mainInput,
                                                const juce::AudioChannelSet& mainOutput,
                                                bool idForAudioSuite) const override;
    const KivAAXClientExtensions& getAAXClientExtensions() const noexcept { return *aaxClientExtensions; }

    // ---- Direct note-expression events (audio thread) ----
    bool supportsDirectEvent (std::uint16_t spaceId, std::uint16_t type) override;
    void handleDirectEvent (const EventHeader& event, int sampleOffset) override;

    // ---- Preset interface ----
    juce::String getPresetsDirectory() override;
    juce::String getCurrentPresetPath() override;
    void loadPreset (juce::String presetText, juce::String fullPath, juce::String presetName) override;
    void presetRefused (const juce::String& fullPath, const juce::String& reason) override;

    /** Why the last host state or preset was refused; empty once one has been taken. What the editor
        shows the user; safe from any thread but the audio thread. */
    juce::String getLastLoadError() const;

    /** Whether the last host state handed to setStateInformation was taken. */
    bool lastStateRestoreSucceeded() const;

    /** A MIDI program change's preset load, on the message thread. */
    void handleAsyncUpdate() override;

    /** Pushes the MIDI-learnt parameter values to an attached DIR-60 controller, off the audio thread. */
    void sendToDir60();

    /** Loads the file at that position of the preset list; nothing when there is none. */
    void loadPresetByIndex (int index, PresetSelectorInterface& selector);

    KivProperties& getProperties() noexcept { return *properties; }
    Dir60Link& getDir60Link() noexcept { return *dir60Link; }

    /** Serves the DIR-60 link from other MIDI outputs (tests use recording ones). Message thread,
        while no send is under way. */
    void useMidiOutputPorts (std::unique_ptr<MidiOutputPorts> ports, Dir60Link::Wait wait);

    Params& getParams() noexcept { return *params; }
    KivMidiProcessorBase& getMidiProcessor() noexcept { return *midiProcessor; }
    KivMpeProcessor& getMpeProcessor() noexcept { return *mpeProcessor; }
    /** The instrument the on-screen MPE keyboard plays (message thread); its notes reach the engine in the next block. */
    MpeKeyboardHandOver& getMpeKeyboardInput() noexcept { return *mpeKeyboardInput; }
    SynthEngine& getSynthEngine() noexcept { return *synthEngine; }
    DelayEngine& getDelayEngine() noexcept { return *delayEngine; }
    ReverbEngine& getReverbEngine() noexcept { return *reverbEngine; }
    juce::MidiKeyboardState& getKeyboardState() noexcept { return keyboardState; }
    MidiOutBuffer& getMidiOutBuffer() noexcept { return *midiOutBuffer; }

    float getEngineSampleRate() const noexcept { return engineSampleRate; }
    float getHostTempo() const noexcept { return hostTempo; }
    int getPendingProgram() const noexcept { return pendingProgram.load (std::memory_order_relaxed); }

    /** Whether the block's MIDI is replaced by the collected note events (settings key "midioutputdisabled"). */
    bool isMidiOutputEnabled() const noexcept;

private:
    class MessageThreadPoll : public juce::Timer
    {
    public:
        explicit MessageThreadPoll (std::function<void()> callbackToUse) : callback (std::move (callbackToUse)) {}
        void timerCallback() override { callback(); }

    private:
        std::function<void()> callback;
    };

    ProgramState programState();
    void registerAndPrime (juce::AudioProcessorValueTreeState::Listener& listener, const juce::String& parameterId);
    void loadStartupPreset();
    void setLoadError (const juce::String& message, bool fromHostState);
    void rebuildForSampleRate (float rate);
    void applyHostPosition();
    void dispatch (const juce::MidiMessageMetadata& event, bool deferred);
    bool dispatchByKind (const juce::MidiMessage& message, bool mpeOn, bool deferred);
    void applyMidiLearn (int controller, int value, bool deferred);
    void handOverMidiOutput (juce::MidiBuffer& midi);
    void pollFromMessageThread();

    // Arpeggiator and LFO entry points of the dispatch.
    void arpClockTick();
    void arpClockStart();
    void arpStepRequest();
    void arpSetHold (bool hold);
    void arpSyncToHost (float tempo, double quarterNotePosition);
    void lfoRestartForNoteOn();
    void lfoUpdateRate();

    std::unique_ptr<Params> params;
    juce::MidiKeyboardState keyboardState;
    std::unique_ptr<KivMpeProcessor> mpeProcessor;
    std::unique_ptr<MpeKeyboardHandOver> mpeKeyboardInput;
    std::unique_ptr<KivAAXClientExtensions> aaxClientExtensions;
    std::unique_ptr<SynthEngine> synthEngine;
    std::unique_ptr<KivMidiProcessorBase> midiProcessor;
    std::unique_ptr<ReverbEngine> reverbEngine;
    std::unique_ptr<DelayEngine> delayEngine;
    juce::MidiMessage currentMessage;
    float engineSampleRate = 10.0f;
    float hostTempo = -1.0f;
    std::atomic<int> pendingProgram{ 0 };
    std::unique_ptr<MidiOutBuffer> midiOutBuffer;
    std::unique_ptr<juce::ThreadPool> threadPool;
    std::unique_ptr<KivProperties> properties;
    std::unique_ptr<MidiOutputPorts> midiOutputPorts;
    std::unique_ptr<Dir60Link> dir60Link; // after the pool: it waits for its running send when destroyed

    // Requests the audio thread raises for the message thread; the poll hands them on.
    std::atomic<bool> programChangePending{ false };

    mutable std::mutex loadErrorLock;
    juce::String lastLoadError;
    bool lastStateTaken = true;
    MessageThreadPoll messageThreadPoll{ [this]
                                         { pollFromMessageThread(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivCore)
};
