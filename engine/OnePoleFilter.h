#pragma once

#include <atomic>

#include "engine/RelaxedAtomic.h"

/** Zero-delay one-pole low-pass; the output stage uses its complement as a high-pass. The cutoff
    may be set from any thread: it only marks the coefficient stale, and the audio thread
    recomputes it before its next sample, so the rate and the cutoff never mix across threads. */
class OnePoleFilter
{
public:
    OnePoleFilter() noexcept { recompute(); }

    /** Any thread. An unchanged cutoff changes nothing. */
    void setCutoff (float hz) noexcept
    {
        if (hz == cutoff.load())
            return;
        cutoff = hz;
        stale.store (true, std::memory_order_release);
    }

    /** Audio thread (or before audio starts). */
    void setSampleRate (float rate) noexcept
    {
        sampleRate = rate;
        recompute();
    }

    float getCutoff() const noexcept { return cutoff; }

    /** The coefficient for the present cutoff and rate. */
    float getCoefficient() const noexcept { return coefficientFor (cutoff, sampleRate); }

    static float coefficientFor (float hz, float rate) noexcept;

    /** One sample through the high-pass (input minus low-pass). Audio thread. */
    float processHighPass (float x) noexcept
    {
        follow();
        return highPass (state, coefficient, x);
    }

    /** Two filters' high-passes over runs in place, side by side so their serial chains overlap:
        what processHighPass gives sample by sample, with a cutoff another thread changes during
        the run taking effect at the next run. Audio thread. */
    static void processHighPassRuns (OnePoleFilter& a, float* x, OnePoleFilter& b, float* y, int numSamples) noexcept
    {
        a.follow();
        b.follow();
        // The states in locals: the stores to the samples could otherwise alias them.
        double stateA = a.state, stateB = b.state;
        const float coefficientA = a.coefficient, coefficientB = b.coefficient;
        for (int i = 0; i < numSamples; ++i)
        {
            x[i] = highPass (stateA, coefficientA, x[i]);
            y[i] = highPass (stateB, coefficientB, y[i]);
        }
        a.state = stateA;
        b.state = stateB;
    }

private:
    void recompute() noexcept { coefficient = coefficientFor (cutoff, sampleRate); }

    void follow() noexcept
    {
        if (stale.load (std::memory_order_relaxed) && stale.exchange (false, std::memory_order_acquire))
            recompute();
    }

    static float highPass (double& state, float coefficient, float x) noexcept
    {
        // The integrator runs in double: in float its tiny steps at low cutoffs stall short of a
        // constant input and leave DC behind.
        const double v = ((double) x - state) * coefficient;
        const double lp = state + v;
        state = lp + v;
        return (float) ((double) x - lp);
    }

    float sampleRate = 44100.0f;
    RelaxedAtomic<float> cutoff{ 2.6f };
    float coefficient = 0.0f;
    std::atomic<bool> stale{ false };
    double state = 0.0;
};
