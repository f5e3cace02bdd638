#include "engine/OnePoleFilter.h"

#include <algorithm>
#include <cmath>

void OnePoleFilter::setCutoff (float hz) noexcept
{
    if (hz == cutoff.load())
        return;
    cutoff = hz;
    recompute();
}

void OnePoleFilter::setSampleRate (float rate) noexcept
{
    sampleRate = rate;
    recompute();
}

void OnePoleFilter::recompute() noexcept
{
    const float rate = sampleRate;
    // Held below Nyquist so the tangent stays finite and the filter stable at any rate.
    const double hz = std::min ((double) cutoff.load(), 0.45 * rate);
    const double twoPiF = 2.0 * 3.141592653589793 * hz;
    const float bigG = std::tan ((float) (twoPiF * 0.5 / rate));
    coefficient = (float) ((double) bigG / (1.0 + (double) bigG));
}
