#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>

#include "engine/KivMpeInterface.h"
#include "engine/Voice.h"
#include "engine/VoiceFilterBank.h"

struct EngineState;

/** Owns the 12 voices and turns note events into voice starts and releases: round robin or
    re-use of the note's voice, then a free voice, then the oldest released, then the oldest; mono
    mode with a stack of held notes; sustain; and the reset request other threads raise. Note
    handling runs on the audio thread with fixed-size lists (no allocation). */
class VoiceManager : public KivMpeInterface
{
public:
    static constexpr int numVoices = 12;
    static constexpr int noteStackCapacity = 128;

    VoiceManager (EngineState& state, float sampleRate);
    ~VoiceManager() override;

    void noteOn (int channel, int note, float velocity) override;
    void noteOff (int note) override;
    bool isMonoMode() override { return voicesInUse.load (std::memory_order_relaxed) == 1; }

    void triggerNote (int channel, int note, int noteStateIndex, float velocity, bool mono) noexcept;

    /** Any thread: every voice will be released before the next sample renders. */
    void requestReset() noexcept { resetRequested.store (true); }
    void resetIfRequested() noexcept;

    void setSampleRate (float sampleRate) noexcept;
    void setChannelPressure (int channel, float value) noexcept;
    void setNotePressure (int note, float value) noexcept;
    void setSustain (bool on) noexcept;

    /** Start of a processing block: sounding voices ask the tuning client for their retuning. */
    void beginBlock() noexcept;

    /** Renders the 12 voices into left and right; returns whether any of them is held. */
    bool renderVoices (float& left, float& right) noexcept;

    /** Start of a run: every voice takes its calibration for the samples that follow (so an edit
        lands between runs, at the latest with the next block) and reads its note's expression if
        that is at rest. */
    void beginRun() noexcept;

    /** The same for a sample of a run, whose voice outputs are added to *left and *right only when
        the queued samples finish: at the latest when the run ends (finishQueued), or earlier when
        the rows are full or a note or reset changes a voice (every such call here finishes first).
        Returns whether any voice is held. */
    bool queueVoices (float* left, float* right) noexcept;

    /** Runs the queued samples' filters and amplifiers and adds their outputs. */
    void finishQueued() noexcept;

    void setVoicesInUse (int count) noexcept { voicesInUse.store (count, std::memory_order_relaxed); }
    int getVoicesInUse() const noexcept { return voicesInUse.load (std::memory_order_relaxed); }
    bool isResetRequested() const noexcept { return resetRequested.load(); }

    Voice& getVoice (int index) noexcept { return *voices[(std::size_t) index]; }
    int getNumActiveVoices() const noexcept { return numActive; }
    int getActiveVoice (int position) const noexcept { return activeVoices[(std::size_t) position]; }
    int getNoteStackSize() const noexcept { return noteStackSize; }

private:
    struct HeldNote
    {
        int note;
        float velocity;
    };

    void moveToFront (int voiceIndex) noexcept;
    void removeSilentVoices() noexcept;

    std::unique_ptr<OscillatorBank> oscillators;
    std::unique_ptr<VoiceFilterBank> filters;
    std::unique_ptr<VoiceLanes> lanes; // every voice's per-sample state, one lane each

    // Per queued sample (a row of the filter bank): its parameters and destination.
    struct Row
    {
        VoiceParameters parameters;
        float* left;
        float* right;
    };
    std::array<Row, VoiceFilterBank::maxRows> rows{};
    std::array<std::unique_ptr<Voice>, numVoices> voices;
    std::atomic<int> voicesInUse{ 1 };
    std::array<int, numVoices> activeVoices{};
    int numActive = 0;
    std::array<HeldNote, noteStackCapacity> noteStack{};
    int noteStackSize = 0;
    std::atomic<bool> sustain{ false };
    std::atomic<bool> resetRequested{ false };
    EngineState& engineState;
    int roundRobinIndex = 0;
};
