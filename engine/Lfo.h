#pragma once

#include <atomic>

#include "engine/LfoWaveTables.h"
#include <juce_core/juce_core.h>

struct EngineState;

/** The one LFO all voices share. It steps once per sample after the voices and publishes the
    triangle at its phase, its main output (smoothed, optionally inverted, faded in after a delay)
    and a scaled copy for the filter in EngineState. Its rate is free in hertz or a note value of
    the tempo; note-ons and arpeggiator steps restart its delay and, in the synced and
    note-triggered modes, its phase.

    Threads: tick, restart and updateRate run on the audio thread (updateRate also where no audio
    runs: construction, a sample-rate change); parameter changes only set the inputs in EngineState
    and ask the engine for an update, so the rate always comes from one consistent set of inputs. */
class Lfo
{
public:
    Lfo (EngineState& engineState, float sampleRate);

    /** Recomputes rate and increment from the trigger mode, rate and tempo in EngineState. */
    void updateRate() noexcept;

    /** The display text of a rate value in a trigger mode ("3.09 Hz", "1/16T"); any thread. */
    static juce::String rateText (int triggerMode, float rateValue);

    /** Audio thread. */
    void restart (bool restartDelay) noexcept;
    void tick() noexcept;
    void setSampleRate (float sampleRate) noexcept;

    double getRate() const noexcept { return rate.load (std::memory_order_relaxed); }
    double getIncrement() const noexcept { return tables.increment.load (std::memory_order_relaxed); }
    float getFade() const noexcept { return fade; }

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
