#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/EngineState.h"
#include "engine/KivMpeInterface.h"
#include "engine/OnePoleFilter.h"
#include "engine/RelaxedAtomic.h"
#include "engine/StereoSampleEffect.h"
#include "engine/VolumeSmoother.h"

class Arpeggiator;
class Chorus;
class Lfo;
class Params;
class PresetSelectorInterface;
class VoiceManager;

/** The hub of the sound engine: decodes every parameter change once into EngineState, owns the
    voices and the output stage, is the processor's note entry, and runs the per-sample chain. */
class SynthEngine : public juce::AudioProcessorValueTreeState::Listener,
                    public KivMpeInterface
{
public:
    SynthEngine (Params& params,
                 PresetSelectorInterface& presetSelector,
                 MidiOutBuffer& midiOut,
                 std::array<MpeNoteState, 128>& mpeNotes,
                 float sampleRate);
    ~SynthEngine() override;

    /** Any thread. value is in the parameter's own range (0..maximum). */
    void parameterChanged (const juce::String& parameterId, float value) override;

    // Note entry (audio thread).
    void noteOn (int channel, int note, float velocity) override;
    void noteOff (int note) override;
    bool isMonoMode() override { return false; }

    /** The front end's release of every note: the same as all notes off. */
    void releaseAllNotes() override;

    /** Audio thread (or before audio starts). A rate of 0 or below, or not finite, means 44100. */
    void setSampleRate (float sampleRate);

    /** Start of a processing block (audio thread): per-block queries such as the tuning client's. */
    void beginBlock() noexcept;

    /** One output sample of the whole engine, in the fixed order: pending rate update, arpeggiator
        tick, voice reset, voices, LFO, high-pass, volume, chorus, level meter, delay, reverb. Audio
        thread. */
    void renderSample (float& left, float& right) noexcept;

    /** A run of output samples with no event between them: exactly what renderSample gives one
        by one, but the voices run for the whole run first (their filters a few samples behind),
        then each stage of the output chain over it, so consecutive samples overlap in the
        processor. Audio thread. */
    void renderBlock (float* left, float* right, int numSamples) noexcept;

    /** Any thread: the inputs of the LFO or arpeggiator rate (rate, mode, sync, tempo) changed in
        EngineState; the audio thread derives both rates from them before its next sample. */
    void requestRateUpdate() noexcept { rateUpdatePending.store (true, std::memory_order_release); }

    /** Audio thread, or where no audio runs: derives the LFO and arpeggiator rates from the inputs
        now. Only this thread writes the derived values, so no overlap can mix old and new inputs. */
    void applyRateUpdate() noexcept;

    /** Audio thread: all notes off. Every voice is released and the arpeggiator forgets its held
        and latched keys and its sequence. */
    void allNotesOff() noexcept;

    /** Voices in use from "maxpoly" and portamento; a changed count releases every voice. */
    void applyVoiceCount();

    /** The delay and reverb the chain runs last (either may be null). Not while audio runs. */
    void attachOutputEffects (StereoSampleEffect* delay, StereoSampleEffect* reverb) noexcept;

    /** What "presetup" and "presetdown" call with +1 or -1; the preset list's stepping unless
        replaced. A press on the message thread steps at once; one from any other thread (host
        automation on the audio thread) is handed to the message thread, since a step reads files. */
    void setPresetStepper (std::function<void (int direction, PresetSelectorInterface&)> stepper);

    /** Message thread: carries out a step handed over from another thread (polled by a timer). */
    void performPendingPresetStep();

    EngineState& getEngineState() noexcept { return *engineState; }
    VoiceManager& getVoiceManager() noexcept { return *voiceManager; }
    Lfo& getLfo() noexcept { return *lfo; }
    Arpeggiator& getArpeggiator() noexcept { return *arpeggiator; }
    Chorus& getChorus() noexcept { return *chorus; }
    float getSampleRate() const noexcept { return sampleRate; }
    int getVoiceCount() const noexcept { return voiceCount; }
    bool isAnyVoiceActive() const noexcept { return anyVoiceActive; }
    float getHighPassCutoff() const noexcept { return highPassLeft.getCutoff(); }
    float getMeterDecay() const noexcept { return meterDecay; }

    RelaxedAtomic<float> peakLeft{ 0.0f };
    RelaxedAtomic<float> peakRight{ 0.0f };

private:
    void queueVoicesAndTickLfo (float* left, float* right) noexcept;
    void renderOutputStage (float* left, float* right, int numSamples) noexcept;

    std::unique_ptr<EngineState> engineState;
    OnePoleFilter highPassLeft, highPassRight;
    std::unique_ptr<VoiceManager> voiceManager;
    // LFO, arpeggiator and chorus (the arpeggiator restarts the LFO, so the LFO comes first).
    std::unique_ptr<Lfo> lfo;
    std::unique_ptr<Arpeggiator> arpeggiator;
    std::unique_ptr<Chorus> chorus;
    VolumeSmoother volumeSmoother;
    bool anyVoiceActive = false;
    RelaxedAtomic<int> voiceCount{ 7 };
    bool presetStepGuard = false;
    Params& params;
    PresetSelectorInterface& presetSelector;
    float meterDecay = 1.0f;
    float sampleRate = 44100.0f;
    StereoSampleEffect* delay = nullptr;
    StereoSampleEffect* reverb = nullptr;
    std::function<void (int, PresetSelectorInterface&)> presetStepper;
    std::atomic<int> pendingPresetStep{ 0 };
    std::atomic<bool> rateUpdatePending{ false };
    std::unique_ptr<juce::Timer> presetStepPoller;

    void stepPresetNow (int direction);

    JUCE_DECLARE_NON_COPYABLE (SynthEngine)
};
