#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "engine/ArpClock.h"
#include "engine/ArpNote.h"

struct EngineState;
class Lfo;
class VoiceManager;

/** Turns the held keys into a repeating sequence of single notes: ordered by mode, copied up or
    down by the octave range, with the special modes "as played", random and up-and-down with
    repeated ends. Every step releases all voices and starts the step's note.

    Threads: the held keys, the sequence and the latch belong to the audio thread (note entry,
    sustain pedal, tick). Parameter handlers on other threads only raise requests - rebuild,
    drop everything, start over, latch on or off - that the audio thread carries out before its
    next note entry or step. All lists have fixed capacity, so nothing here allocates. */
class Arpeggiator
{
public:
    static constexpr int maxHeldNotes = 128;
    static constexpr int maxSteps = 512;
    /** Base notes a rebuild uses at most: three octaves with the longest return stay within
        maxSteps. Keys beyond that (the oldest) are still held but not arpeggiated. */
    static constexpr int maxBaseNotes = maxSteps / 6;

    Arpeggiator (EngineState& engineState, Lfo& lfo, VoiceManager& voiceManager, float sampleRate);

    // Audio thread.
    void addKey (int channel, int note, float velocity) noexcept;
    void releaseKey (int note) noexcept;
    /** While the arpeggiator is off: the keys go down and up, so that switching it on plays the
        keys held then. Nothing else changes. */
    void keyDown (int channel, int note, float velocity) noexcept;
    void keyUp (int note) noexcept;
    void tick() noexcept;
    /** The sustain pedal's latch: releasing it carries the voice reset out at once. */
    void setHold (bool on) noexcept;
    void rebuildSequence (bool fromLastNotes) noexcept;
    void applyPendingRequests() noexcept;

    // Any thread.
    void requestRebuild() noexcept { rebuildRequested.store (true, std::memory_order_release); }
    void requestDropAll() noexcept { dropRequested.store (true, std::memory_order_release); }
    /** "arpenabled" changed: the arpeggio starts over from the keys held now. */
    void requestRestart() noexcept { restartRequested.store (true, std::memory_order_release); }
    /** "voicehold", or the pedal while the arpeggiator is off: the latch changes on the audio
        thread once the arpeggiator is on. */
    void requestHold (bool on) noexcept { holdRequest.store (on ? 1 : 0, std::memory_order_release); }

    ArpClock& getClock() noexcept { return clock; }

    // Observers for the editor and tests.
    int getStepCount() const noexcept { return stepCount; }
    int getStepIndex() const noexcept { return stepIndex; }
    const ArpNote& getStep (int index) const noexcept { return sequence[(size_t) index]; }
    int getHeldCount() const noexcept { return heldCount; }
    bool isHolding() const noexcept { return hold; }

private:
    void step() noexcept;
    void dropAll() noexcept;
    void applyPendingDrop() noexcept;
    bool insertKey (int channel, int note, float velocity) noexcept;
    void removeKey (int note) noexcept;
    void applyHold (bool on, bool resetNow) noexcept;
    void release (int note) noexcept;
    void releaseChannel16Keys() noexcept;

    EngineState& engineState;
    Lfo& lfo;
    std::uint32_t random;
    std::array<ArpNote, maxHeldNotes> heldNotes{};
    int heldCount = 0;
    int channel16Count = 0; // of heldNotes
    std::array<ArpNote, maxSteps> sequence{};
    std::array<ArpNote, maxSteps> workBuffer{};
    int stepIndex = 0;
    int stepCount = 0;
    ArpClock clock;
    VoiceManager& voiceManager;
    bool hold = false;
    int baseCount = 0;

    std::atomic<bool> rebuildRequested{ false };
    std::atomic<bool> dropRequested{ false };
    std::atomic<bool> restartRequested{ false };
    std::atomic<int> holdRequest{ -1 };
};
