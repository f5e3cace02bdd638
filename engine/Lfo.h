#pragma once

#include <atomic>

#include "engine/LfoWaveTables.h"
#include "processor/SharedText.h"

struct EngineState;

/** The one LFO all voices share. It steps once per sample after the voices and publishes the
    triangle at its phase, its main output (smoothed, optionally inverted, faded in after a delay)
    and a scaled copy for the filter in EngineState. Its rate is free in hertz or a note value of
    the tempo; note-ons and arpeggiator steps restart its delay and, in the synced and
    note-triggered modes, its phase.

    Threads: tick and restart run on the audio thread. updateRate may run on any thread; it writes
    only the increment (atomic) and the rate text (lock-free), never the phase. */
class Lfo
{
public:
    Lfo (EngineState& engineState, float sampleRate);

    /** Recomputes rate, increment and text from the trigger mode, rate and tempo in EngineState. */
    void updateRate() noexcept;

    /** Audio thread. */
    void restart (bool restartDelay) noexcept;
    void tick() noexcept;
    void setSampleRate (float sampleRate) noexcept;

    double getRate() const noexcept { return rate.load (std::memory_order_relaxed); }
    double getIncrement() const noexcept { return tables.increment.load (std::memory_order_relaxed); }
    float getFade() const noexcept { return fade; }

    /** The display text of the rate ("3.09 Hz", "1/16T"). */
    AtomicText<31> text{ "-" };

private:
    LfoWaveTables tables;
    EngineState& engineState;
    std::atomic<double> rate{ 0.0 };
    float output = 0.0f;
    float fade = 0.0f;
    std::atomic<float> fadeStep{ 0.0f };
    int delayCounter = 0;
    std::atomic<float> sampleRate{ 44100.0f };
};
