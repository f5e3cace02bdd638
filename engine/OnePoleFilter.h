#pragma once

#include "engine/RelaxedAtomic.h"

/** Zero-delay one-pole low-pass; the output stage uses its complement as a high-pass. The cutoff
    may be set from any thread while the audio thread filters. */
class OnePoleFilter
{
public:
    OnePoleFilter() noexcept { recompute(); }

    void setCutoff (float hz) noexcept;
    void setSampleRate (float rate) noexcept;

    float getCutoff() const noexcept { return cutoff; }
    float getCoefficient() const noexcept { return coefficient; }

    /** One sample through the high-pass (input minus low-pass). */
    float processHighPass (float x) noexcept
    {
        // The integrator runs in double: in float its tiny steps at low cutoffs stall short of a
        // constant input and leave DC behind.
        const double g = coefficient.load();
        const double v = ((double) x - state) * g;
        const double lp = state + v;
        state = lp + v;
        return (float) ((double) x - lp);
    }

private:
    void recompute() noexcept;

    RelaxedAtomic<float> sampleRate { 44100.0f };
    RelaxedAtomic<float> cutoff { 2.6f };
    RelaxedAtomic<float> coefficient { 0.0f };
    double state = 0.0;
};
