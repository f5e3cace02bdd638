/*
 * Per-sample follower: below its target the value climbs by a fixed step so a full 0-to-1 rise
 * takes riseMs, and above it the gap shrinks by fallCoef each sample.
 */
#pragma once

#include <cmath>

/** Follower with a linear rise and an exponential fall (per-note pressure and timbre). */
struct MpeSmoother
{
    float sampleRate = 44100.0f;
    float riseMs = 10.0f;
    float fallMs = 100.0f;
    float riseStep = 0.0f;
    float fallCoef = 0.0f;
    float value = 0.0f;

    void updateCoefficients() noexcept
    {
        /* E.g. 10 ms at 44100 is 441 samples, so the step is 1/441; a time of 0 jumps by 1 per
           sample. */
        const float x = riseMs * sampleRate / 1000.0f;
        riseStep = x > 0.0f ? 1.0f / x : 1.0f;
        const float y = fallMs * sampleRate / 1000.0f;
        fallCoef = y > 0.0f ? std::exp (-1.0f / y) : std::exp (-1.0f);
    }

    void step (float target) noexcept
    {
        if (value < target)
        {
            value += riseStep;
            if (value > target)
                value = target;
        }
        else if (value > target)
        {
            value = target + (value - target) * fallCoef;
        }
    }
};
