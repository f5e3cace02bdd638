#pragma once

#include <algorithm>

#include "engine/StepCorrector.h"

/** Band-limited pulse: low (-0.5) from the wrap to the width threshold, high (+0.5) after it. */
struct PulseGenerator
{
    StepCorrector corrector;
    float phase = 0.0f;
    float polarity = 1.0f;

    /** One sample at (unwrapped) phase phi, frequency f and width w. */
    float step (float phi, float f, float w) noexcept { return step (phi, f, w, f / corrector.sampleRate); }

    /** The same with the phase step d = f / rate already known (it changes only with the pitch). */
    float step (float phi, float f, float w, float d) noexcept
    {
        const float rate = corrector.sampleRate;
        phase = phi;
        if (phase >= 1.0f)
        {
            phase -= 1.0f;
            polarity = 1.0f;
            corrector.insertStep (1.0f, phase * rate * StepCorrector::oversampling / f);
        }

        const float threshold = (1.0f - 2.0f * d) * w + d;
        if (phase >= threshold && polarity == 1.0f)
        {
            polarity = -1.0f;
            const float q = std::min ((phase - threshold) * rate / f, 1.0f);
            corrector.insertStep (-1.0f, q * StepCorrector::oversampling);
        }

        return -0.5f * polarity + corrector.nextCorrection();
    }
};
