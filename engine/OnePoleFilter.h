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
        const float g = coefficient;
        const float v = (x - state) * g;
        const float lp = state + v;
        state = lp + v;
        return x - lp;
    }

private:
    void recompute() noexcept;

    RelaxedAtomic<float> sampleRate { 44100.0f };
    RelaxedAtomic<float> cutoff { 2.6f };
    RelaxedAtomic<float> coefficient { 0.0f };
    float state = 0.0f;
};
