#pragma once

#include <atomic>

#include <juce_core/juce_core.h>

/** The arpeggiator's step clock: a phase that reaches 1 once per step, running free in hertz, at a
    note value of the tempo, following the host's position, or stepped by MIDI clock or channel-16
    notes.

    Threads: the rate (increment, multiplier, sync flag) is derived on the audio thread (or where no
    audio runs) and held in atomics for observers; the phase, the tick counter and the step requests
    belong to the audio thread. */
class ArpClock
{
public:
    explicit ArpClock (float sampleRate);

    /** Audio thread: the rate from the "arprate" value, free or synced to the tempo. */
    void updateRate (float arpRateValue, bool synced, float tempo) noexcept;

    /** The display text of an "arprate" value ("5.39 Hz", "1/16"); any thread. */
    static juce::String rateText (float arpRateValue, bool synced);

    /** Any thread, before audio: the new rate; the caller recomputes the increment. */
    void setSampleRate (float sampleRate) noexcept;

    // Audio thread.
    void syncToHostPosition (double tempo, double quarterNotePosition) noexcept;
    void midiClockTick() noexcept;
    void midiStart() noexcept { tickCounter = 0; }
    void requestStep() noexcept { stepRequest = true; }

    /** One sample; true when a step is due. The first step of an arpeggio is due at once; when
        the clock follows the host's position, the steps after it fall on the host's grid. */
    bool advance() noexcept;

    /** One sample with nothing to play: the next step is an arpeggio's first. Following the host,
        the phase keeps the host's position meanwhile. */
    void rest() noexcept;

    /** The next step is an arpeggio's first (a new key may arrive before the next sample). */
    void startOver() noexcept { starting = true; }

    /** Audio thread, every block: the host's position drives the phase in this block
        (syncToHostPosition sets it). */
    void setFollowingHost (bool on) noexcept { followingHost = on; }

    void setExternal (bool on) noexcept { external.store (on, std::memory_order_relaxed); }
    bool isExternal() const noexcept { return external.load (std::memory_order_relaxed); }
    bool isSynced() const noexcept { return synced.load (std::memory_order_relaxed); }
    double getIncrement() const noexcept { return increment.load (std::memory_order_relaxed); }
    double getMultiplier() const noexcept { return multiplier.load (std::memory_order_relaxed); }
    float getSampleRate() const noexcept { return sampleRate.load (std::memory_order_relaxed); }
    int getTicksPerStep() const noexcept;

    /** MIDI clock ticks per step for a synced rate index (0..17). */
    static int ticksPerStepAt (int index) noexcept;

    double phase = 0.0;
    bool stepRequest = false;
    bool wrapped = false;
    int tickCounter = 0;

private:
    /** The phase moves on by one sample's step, wrapping, without a step of its own: the host's
        position, not the clock, says where the grid lines are. */
    void followHost (double step) noexcept;

    bool starting = true;
    bool followingHost = false;
    std::atomic<double> increment{ 0.0 };
    std::atomic<float> sampleRate{ 44100.0f };
    std::atomic<double> multiplier{ 1.0 };
    std::atomic<double> tempo{ 0.0 };
    std::atomic<bool> external{ false };
    std::atomic<bool> synced{ false };
};
