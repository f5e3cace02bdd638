/*
 * Drives arpeggiator steps. updateRate turns the rate knob into a per-sample phase increment,
 * either free in hertz or synced to one of 18 note divisions at the engine tempo.
 * syncToHostPosition re-derives increment and phase from a host's tempo and position, and
 * midiClockTick counts external clock ticks. advance returns true when a step is due, from a
 * pending wrap, the internal phase or a tick request; rest rearms its first-step handling.
 */
#include "engine/ArpClock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "engine/EngineTempo.h"

namespace
{
struct SyncedStep
{
    const char* label;
    float multiplier; // steps per sixteenth note
};

constexpr SyncedStep syncedSteps[18] = {
    { "1/2", 0.125f },
    { "1/4.", 1.0f / 6.0f },
    { "1/2T", 0.1875f },
    { "1/4", 0.25f },
    { "1/8.", 1.0f / 3.0f },
    { "1/4T", 0.375f },
    { "1/8", 0.5f },
    { "1/16.", 2.0f / 3.0f },
    { "1/8T", 0.75f },
    { "1/16", 1.0f },
    { "1/32.", 4.0f / 3.0f },
    { "1/16T", 1.5f },
    { "1/32", 2.0f },
    { "1/64.", 8.0f / 3.0f },
    { "1/32T", 3.0f },
    { "1/64", 3.0f },
    { "1/128.", 4.0f },
    { "1/64T", 4.5f },
};

float usableRate (float sampleRate) noexcept { return sampleRate > 0.0f && std::isfinite (sampleRate) ? sampleRate : 44100.0f; }

// Ticks per step are the integer part of 6 ÷ the single-precision multiplier, so the dotted rates
// count one tick short (35 for "1/4.").
float freeRateHz (float v) noexcept { return std::exp (2.9957323f * v) * 1.2631578f - 0.26315784f; }

// Rounds to the nearest of the 18 entries: v = 0.5 gives floor(9.0) = 9, which is "1/16".
int syncedIndex (float v) noexcept { return std::clamp (static_cast<int> (std::floor (17.0f * v + 0.5f)), 0, 17); }

// With 6 ticks per sixteenth, "1/4" gives 24 ticks and "1/64T" gives 1 (6 / 4.5 truncated); max
// keeps at least one tick.
int ticksFor (float multiplier) noexcept { return std::max (1, static_cast<int> (6.0 / (double) multiplier)); }
} // namespace

ArpClock::ArpClock (float rate)
{
    sampleRate = usableRate (rate);
    increment = 13.0 / (double) sampleRate.load();
}

// Only stores the rate; the increment changes at the next updateRate or syncToHostPosition, both
// of which read it.
void ArpClock::setSampleRate (float rate) noexcept { sampleRate = usableRate (rate); }

int ArpClock::ticksPerStepAt (int index) noexcept
{
    return ticksFor (syncedSteps[std::clamp (index, 0, 17)].multiplier);
}

int ArpClock::getTicksPerStep() const noexcept { return ticksFor (static_cast<float> (getMultiplier())); }

void ArpClock::updateRate (float v, bool isSynced, float engineTempo) noexcept
{
    v = std::isfinite (v) ? std::clamp (v, 0.0f, 1.0f) : 0.0f;
    const double rate = sampleRate.load (std::memory_order_relaxed);

    if (! isSynced)
    {
        synced = false;
        // freeRateHz maps 0 to 1 Hz and 1 to about 25 Hz, exponentially in between; dividing by
        // the rate gives phase per sample.
        increment = (double) freeRateHz (v) / rate;
    }
    else
    {
        synced = true;
        const double bpm = EngineTempo::usable (engineTempo);
        tempo = bpm;
        const auto& entry = syncedSteps[syncedIndex (v)];
        multiplier = (double) entry.multiplier;
        // multiplier steps per sixteenth × four sixteenths per beat × bpm / 60 beats per second:
        // "1/16" at 120 bpm and 48000 Hz gives 1/6000, a step every 6000 samples.
        increment = (double) entry.multiplier * 4.0 * bpm / (rate * 60.0);
    }
}

juce::String ArpClock::rateText (float v, bool isSynced)
{
    v = std::isfinite (v) ? std::clamp (v, 0.0f, 1.0f) : 0.0f;
    if (isSynced)
        return syncedSteps[syncedIndex (v)].label;

    char buffer[32];
    std::snprintf (buffer, sizeof (buffer), "%.2f Hz", static_cast<double> (freeRateHz (v)));
    return buffer;
}

void ArpClock::syncToHostPosition (double hostTempo, double quarterNotePosition) noexcept
{
    const double bpm = EngineTempo::usable (static_cast<float> (hostTempo));
    tempo = bpm;
    const double m = multiplier.load (std::memory_order_relaxed);
    increment = m * 4.0 * bpm / ((double) sampleRate.load (std::memory_order_relaxed) * 60.0);

    const double x = m * 4.0 * (std::isfinite (quarterNotePosition) ? quarterNotePosition : 0.0);
    const double f = x - std::floor (x);
    // A phase that was near the end and now restarts low means a step boundary was crossed between
    // calls, so the next advance reports a step.
    if (phase >= 0.95 && f < 0.5)
        wrapped = true;
    phase = f;
    followingHost = true;
}

void ArpClock::midiClockTick() noexcept
{
    // MIDI clock runs 24 ticks per quarter note, so a "1/16" step takes 6 ticks; a step is
    // requested each time the counter returns to 0.
    tickCounter = (tickCounter + 1) % getTicksPerStep();
    if (tickCounter == 0)
        stepRequest = true;
}

bool ArpClock::advance() noexcept
{
    const bool first = std::exchange (starting, false);
    if (wrapped)
    {
        wrapped = false;
        return true;
    }

    // The internal phase runs unless the clock is both external and synced; in that case only
    // clock ticks make steps.
    if (! external.load (std::memory_order_relaxed) || ! synced.load (std::memory_order_relaxed))
    {
        const double step = increment.load (std::memory_order_relaxed);
        // Without a host, the phase is set to 1, so adding the increment below takes it over 1 and
        // the first step sounds at once.
        if (first && ! followingHost)
            phase = 1.0;
        else if (first)
        {
            // The first step sounds on its key; the phase keeps the host's position, so the
            // steps after it fall on the host's grid (a grid line reached now is this step).
            followHost (step);
            return true;
        }

        phase += step;
        if (phase >= 1.0)
        {
            phase -= 1.0;
            if (! (phase < 1.0)) // never more than one step per sample, whatever the rate
                phase = 0.0;
            return true;
        }
        return false;
    }

    if (stepRequest)
    {
        stepRequest = false;
        return true;
    }
    return false;
}

void ArpClock::rest() noexcept
{
    starting = true;
    wrapped = false;
    if (! followingHost)
    {
        // The next advance steps at once; with a host, the phase instead moves one increment so it
        // stays on the host's grid.
        phase = 1.0;
        return;
    }
    followHost (increment.load (std::memory_order_relaxed));
}

void ArpClock::followHost (double step) noexcept
{
    phase += step;
    if (phase >= 1.0)
        phase -= 1.0;
    // Catches a NaN phase, or a step of a whole cycle or more, which a single subtraction of 1
    // leaves out of range.
    if (! (phase >= 0.0 && phase < 1.0))
        phase = 0.0;
}
