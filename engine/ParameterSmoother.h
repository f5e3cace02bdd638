/*
 * Smooths a parameter one pole at a time: each step moves value 1/(weight+1) of the way to the
 * target, with weight scaled by the sample rate; setSampleRate restarts value at zero.
 */
#pragma once

#include <cmath>

/** One-pole follower whose time is given in samples at 44.1 kHz and scaled to the rate. */
struct ParameterSmoother
{
    explicit ParameterSmoother (float timeAt44k = 1000.0f) noexcept : time (timeAt44k) { recompute(); }

    float time;
    float weight = 0.0f;
    float norm = 1.0f;
    float sampleRate = 44100.0f;
    float value = 0.0f;

    void setSampleRate (float rate) noexcept
    {
        sampleRate = rate;
        value = 0.0f;
        recompute();
    }

    void setTime (float timeAt44k) noexcept
    {
        time = timeAt44k;
        recompute();
    }

    void recompute() noexcept
    {
        /* For example, time 1000 at 48 kHz gives a weight of about 1088.4. */
        weight = time * sampleRate / 44100.0f;
        norm = 1.0f / (weight + 1.0f);
    }

    float stepTowards (float target) noexcept
    {
        /* Once value is within 1e-7 of the target, it stops changing. */
        if (std::abs (target - value) > 1e-7f)
            value = (value * weight + target) * norm;
        return value;
    }
};
