/*
 * Runs the shared LFO. updateRate turns the rate parameter into hertz, or into a tempo note value,
 * and then into a phase increment of 255 steps per cycle. restart resets the delay and, in trigger
 * modes 0 and 2, the phase and the held random value. tick advances the fade, phase and waveform
 * once per sample and writes the results into EngineState. updateRate must run after a change to
 * rate, trigger mode, tempo or sample rate, or the increment goes stale.
 */
#include "engine/Lfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/EngineState.h"
#include "engine/EngineTempo.h"
#include "engine/KivRandom.h"

namespace
{
struct SyncedRate
{
    const char* label;
    double multiplier; // sixteenth notes per cycle, inverted
};

// Ordered from slowest to fastest, so a rising rate parameter always picks an equal or faster note
// value; syncedIndex keeps every lookup within the 32 entries.
constexpr SyncedRate syncedRates[32] = {
    { "16/1", 0.00390625 },
    { "15/1", 1.0 / 240.0 },
    { "14/1", 1.0 / 224.0 },
    { "13/1", 1.0 / 208.0 },
    { "12/1", 1.0 / 192.0 },
    { "11/1", 1.0 / 176.0 },
    { "10/1", 0.00625 },
    { "9/1", 1.0 / 144.0 },
    { "8/1", 0.0078125 },
    { "7/1", 1.0 / 112.0 },
    { "6/1", 1.0 / 96.0 },
    { "5/1", 0.0125 },
    { "4/1", 0.015625 },
    { "3/1", 1.0 / 48.0 },
    { "2/1", 0.03125 },
    { "1/1.", 0.041666666665625 },
    { "2/1T", 0.046875 },
    { "1/1", 0.0625 },
    { "1/2.", 0.08333333333125 },
    { "1/1T", 0.09375 },
    { "1/2", 0.125 },
    { "1/4.", 0.1666666666625 },
    { "1/2T", 0.1875 },
    { "1/4", 0.25 },
    { "1/8.", 0.333333333325 },
    { "1/4T", 0.375 },
    { "1/8", 0.5 },
    { "1/16.", 0.66666666665 },
    { "1/8T", 0.75 },
    { "1/16", 1.0 },
    { "1/32.", 1.3333333333 },
    { "1/16T", 1.5 },
};

// Maps 0..32767 to about -1..1; 32767 × 6.103702e-05 is just under 2.
float randomBipolar() noexcept { return static_cast<float> (KivRandom::next()) * 6.103702e-05f - 1.0f; }

// A zero, negative, NaN or infinite rate becomes 44100, so fadeStep and the increment stay finite.
float usableRate (float sampleRate) noexcept { return sampleRate > 0.0f && std::isfinite (sampleRate) ? sampleRate : 44100.0f; }

// Exponential curve: r = 0 gives about 0.001 Hz and r = 1 gives about 20 Hz.
float freeRateHz (float r) noexcept { return std::exp2 (4.9068904f * r) * 0.68962073f - 0.68862075f; }

// Rounds r × 31 to the nearest entry: r = 0.5 gives floor(16.0) = 16, which is "2/1T".
int syncedIndex (float r) noexcept { return std::clamp (static_cast<int> (std::floor (31.0 * (double) r + 0.5)), 0, 31); }
} // namespace

Lfo::Lfo (EngineState& state, float initialRate)
    : tables (usableRate (initialRate)), engineState (state)
{
    const float r = usableRate (initialRate);
    sampleRate = r;
    fadeStep = 0.8f / r;
    updateRate();
    fade = 0.0f;
    delayCounter = 0;
}

void Lfo::setSampleRate (float newRate) noexcept
{
    const float r = usableRate (newRate);
    sampleRate = r;
    fadeStep = 0.8f / r;
    tables.sampleRate = r;
    updateRate();
    fade = 0.0f;
    delayCounter = 0;
}

void Lfo::updateRate() noexcept
{
    const float r = std::clamp (static_cast<float> (engineState.lfoRate), 0.0f, 1.0f);
    double newRate;

    if (engineState.lfoTriggerMode > 0)
    {
        newRate = freeRateHz (r);
    }
    else
    {
        // tempo / 15 is sixteenths per second: 120 bpm gives 8, and "1/1" (0.0625) then gives 0.5
        // Hz.
        const float beatsPerSecondTimesFour = static_cast<float> (EngineTempo::usable (engineState.tempo) * 0.06666666666666667);
        newRate = (double) beatsPerSecondTimesFour * syncedRates[syncedIndex (r)].multiplier;
    }

    rate.store (newRate, std::memory_order_relaxed);
    // Steps per sample: 0.5 Hz at 44100 Hz gives 0.5 × 255 / 44100, about 0.0029.
    tables.increment.store (newRate * LfoWaveTables::stepsPerCycle / (double) tables.sampleRate.load (std::memory_order_relaxed),
                            std::memory_order_relaxed);
}

juce::String Lfo::rateText (int triggerMode, float rateValue)
{
    // A NaN or infinite value shows the slowest setting, the same as 0.
    const float r = std::isfinite (rateValue) ? std::clamp (rateValue, 0.0f, 1.0f) : 0.0f;
    if (triggerMode > 0)
    {
        char buffer[32];
        std::snprintf (buffer, sizeof (buffer), "%.2f Hz", static_cast<double> (freeRateHz (r)));
        return buffer;
    }
    return syncedRates[syncedIndex (r)].label;
}

void Lfo::restart (bool restartDelay) noexcept
{
    if (restartDelay)
    {
        fade = 0.0f;
        delayCounter = 0;
    }

    const int mode = engineState.lfoTriggerMode;
    // Mode 1 keeps its phase running across notes.
    if (mode == 0 || mode == 2)
    {
        tables.phase = 0.0;
        tables.holdValue = randomBipolar();
    }
}

void Lfo::tick() noexcept
{
    // 1. Delay and fade-in (or the manual trigger's gate).
    const float d = std::clamp (static_cast<float> (engineState.lfoDelayTime), 0.0f, 1.0f);
    const float step = fadeStep.load (std::memory_order_relaxed);
    // In manual trigger mode the fade is held at 0 while the trigger is off and jumps to 1 when
    // there is no delay. Otherwise it rises by (2.4 - 2d) × 0.8 / rate per sample; d = 0.5 reaches
    // 1 in about 0.9 s. It can overshoot 1 by one step for a single sample before the clamp.
    if (engineState.lfoManualTriggerEnabled)
    {
        if (! engineState.lfoManualTriggerActive)
            fade = 0.0f;
        else if (fade > 1.0f)
            fade = 1.0f;
        else if (d <= 0.0f)
            fade = 1.0f;
        else
            fade += (2.4f - 2.0f * d) * step;
    }
    else
    {
        if (d == 0.0f)
            fade = 1.0f;
        else if (fade > 1.0f)
            fade = 1.0f;
        else
        {
            // Saturates rather than overflows during a very long held note.
            if (delayCounter < std::numeric_limits<int>::max())
                ++delayCounter;
            // The fade starts only after 2 × rate × lfoDelayFactor samples; a factor of 0.5 at
            // 44100 Hz waits 44100 samples, one second.
            if (static_cast<float> (delayCounter) > 2.0f * sampleRate.load (std::memory_order_relaxed) * engineState.lfoDelayFactor)
                fade += (1.2f - d) * 2.0f * step;
        }
    }

    // 2. Phase: a cycle is 255 steps; a wrap in this sample renews the random value.
    double p = tables.phase;
    bool wrapped = false;
    // Uses > rather than >=, so phase 255.0 still plays, reading entries 255 and 256. The largest
    // i is 255, so i + 1 never passes the guard entry.
    if (p > LfoWaveTables::stepsPerCycle)
    {
        wrapped = true;
        p -= LfoWaveTables::stepsPerCycle;
        if (p > LfoWaveTables::stepsPerCycle)
            p = std::fmod (p, LfoWaveTables::stepsPerCycle);
    }
    // Written as a negation so that a NaN phase is also caught.
    if (! (p >= 0.0 && p <= LfoWaveTables::stepsPerCycle))
        p = 0.0; // a broken increment never indexes outside the tables

    const int i = static_cast<int> (p);
    const double f = p - i;
    tables.phase = p + tables.increment.load (std::memory_order_relaxed);

    // Linear interpolation between neighbouring entries: i = 10 and f = 0.25 give a quarter of the
    // way from entry 10 to entry 11.
    const auto at = [i, f] (const std::array<float, LfoWaveTables::tableSize>& table)
    {
        const double a = table[(size_t) i];
        return a + ((double) table[(size_t) i + 1] - a) * f;
    };

    tables.triangleValue = at (tables.triangleTable);

    // 3. Waveform.
    switch (static_cast<int> (engineState.lfoWaveform))
    {
        case 0: tables.value = at (tables.sineTable); break;
        case 1: tables.value = tables.triangleValue; break;
        case 2: tables.value = at (tables.sawTable); break;
        case 3: tables.value = at (tables.squareTable); break;
        // Sample-and-hold: a new random level only when the phase wrapped in this sample, or on a
        // restart in modes 0 and 2.
        default:
            if (wrapped)
                tables.holdValue = randomBipolar();
            tables.value = tables.holdValue;
            break;
    }

    // 4. Smoothing over about 20 samples, every waveform alike.
    tables.smoothed = (tables.smoothed * 19.0 + tables.value) * 0.05000000074505806;

    // 5, 6. Outputs.
    output = static_cast<float> (tables.smoothed) * static_cast<float> (engineState.lfoSign);
    // The triangle is published before smoothing, sign and fade.
    engineState.lfoTriangle = static_cast<float> (tables.triangleValue);
    const float shaped = output * fade;
    engineState.lfoOutput = shaped;
    // Negative swings get a slightly larger scale than positive ones.
    engineState.lfoFilterOutput = shaped >= 0.0f ? shaped * 0.42f : shaped * 0.462f;
}
