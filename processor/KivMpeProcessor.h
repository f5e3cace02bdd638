#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include "engine/KivMpeInterface.h"
#include "processor/MpeNoteState.h"
#include "processor/MpeSettings.h"

/** Turns MIDI Polyphonic Expression into notes and smoothed per-note expression for the engine.

    With MPE on, one lower zone (master channel 1, members 2..16) drives the notes; with MPE off the
    instrument sits in legacy mode, the callbacks do nothing and the audio callback plays notes itself.

    Mode switches are requested from any thread but carried out on the audio thread
    (applyPendingModeChange), so the note-offs a switch sends reach the engine's voice lists only
    from the thread that renders them. */
class KivMpeProcessor : public juce::MPEInstrument::Listener,
                        public juce::AudioProcessorValueTreeState::Listener,
                        public juce::ActionBroadcaster
{
public:
    static constexpr int numNotes = 128;
    static constexpr int numMemberChannels = 15;
    static constexpr int perNoteBendRange = 48;

    KivMpeProcessor();
    ~KivMpeProcessor() override;

    // ---- MPEInstrument::Listener (audio thread) ----
    void noteAdded (juce::MPENote note) override;
    void notePressureChanged (juce::MPENote note) override;
    void notePitchbendChanged (juce::MPENote note) override;
    void noteTimbreChanged (juce::MPENote note) override;
    void noteReleased (juce::MPENote note) override;

    // ---- Per-note setters; ignored while MPE is off or for a note outside 0..127 ----
    virtual void setNotePressure (int note, float pressure);
    virtual void setNotePitch (int note, float semitones);
    virtual void setNoteTimbre (int note, float timbre);

    /** "mpeEnabled" and "controlbenderdco"; may run on any thread. */
    void parameterChanged (const juce::String& parameterId, float newValue) override;

    /** Asks for the lower zone with the given master bend range (limited to 0..96), or for legacy mode.
        Either takes effect at the audio thread's next applyPendingModeChange. */
    void setupMpeZone (int masterBendRange) noexcept;
    void requestLegacyMode() noexcept;

    /** Any thread: every note the target holds ends at the audio thread's next applyPendingModeChange
        (the editor's MPE switch asks for this; the message thread never touches the voices itself). */
    void requestReleaseAllNotes() noexcept { releaseAllPending.store (true, std::memory_order_release); }

    /** Audio thread, before the block's events: carries out a requested switch, releasing every tracked
        note and sending a note-off for all 128 note numbers to the target; then a requested release of
        every note. */
    void applyPendingModeChange();

    /** Whether the instrument is in MPE mode (as the audio thread last left it). */
    bool isMpeOn() const noexcept { return mpeOn.load (std::memory_order_relaxed); }

    /** Whether a switch to MPE is asked for or in force (what the next block will use). */
    bool isMpeRequested() const noexcept { return requestedMpeOn.load (std::memory_order_relaxed); }

    void setSampleRate (float rate) noexcept;

    MpeNoteState& getNote (int note) noexcept { return notes[(size_t) note]; }
    const MpeNoteState& getNote (int note) const noexcept { return notes[(size_t) note]; }

    /** The 128 records, indexed by note number; never reallocated, so voices may keep pointers. */
    std::array<MpeNoteState, numNotes>& getNotes() noexcept { return notes; }

    /** The pressure curve shaped by pressureScale, for pressure p in 0..1. */
    static float pressureCurve (float p, float pressureScale) noexcept;

    juce::MPEInstrument instrument;
    KivMpeInterface* target = nullptr;
    MpeSettings settings;
    float masterBend = 0.5f; // audio thread
    std::atomic<bool> settingsLocked{ false };
    std::function<void (bool)> mpeEnabledCallback;

    /** MIDI note numbers that index the per-note states. */
    static bool isNoteNumber (int note) noexcept { return note >= 0 && note < numNotes; }

private:
    void applyModeChange();
    void releaseAllNotesOnTarget();

    std::array<MpeNoteState, numNotes> notes;
    std::atomic<bool> mpeOn{ false };
    std::atomic<bool> requestedMpeOn{ false };
    std::atomic<int> requestedMasterBendRange{ 1 };
    std::atomic<bool> modeChangePending{ false };
    std::atomic<bool> releaseAllPending{ false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivMpeProcessor)
};
