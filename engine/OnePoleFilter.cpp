#include "engine/OnePoleFilter.h"

#include <algorithm>
#include <cmath>

float OnePoleFilter::coefficientFor (float hz, float rate) noexcept
{
    // Held below Nyquist so the tangent stays finite and the filter stable at any rate.
    const double f = std::min ((double) hz, 0.45 * rate);
    const double twoPiF = 2.0 * 3.141592653589793 * f;
    const float bigG = std::tan ((float) (twoPiF * 0.5 / rate));
    return (float) ((double) bigG / (1.0 + (double) bigG));
}
