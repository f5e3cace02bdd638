/*
 * Computes the half-band all-pass coefficients from a transition width. kappa and q are derived
 * from the transition, and each coefficient comes from a ratio of two alternating power series in
 * q, mapped to the all-pass form.
 */
#include "engine/HalfbandStage.h"

#include <cmath>

void designHalfbandCoefficients (double* out, int count, double transition) noexcept
{
    constexpr double pi = 3.14159265358979323846;

    const double kappaRoot = std::tan ((1.0 - 2.0 * transition) * pi / 4.0);
    const double kappa = kappaRoot * kappaRoot;
    const double s = std::pow (1.0 - kappa * kappa, 0.25);
    const double e = 0.5 * (1.0 - s) / (1.0 + s);
    const double e4 = e * e * e * e;
    const double q = e * (1.0 + e4 * (2.0 + e4 * (15.0 + 150.0 * e4)));

    // The order is odd, tied to the coefficient count: a count of 4 gives 9, so the sine and
    // cosine arguments step in multiples of pi/9.
    const int order = 2 * count + 1;
    for (int c = 1; c <= count; ++c)
    {
        double num = 0.0;
        // Each series ends once a term falls to 1e-100 or about 1000 terms have been added, so a q
        // near 1 cannot loop without end.
        for (int j = 0;; ++j)
        {
            const double term = ((j & 1) ? -1.0 : 1.0) * std::pow (q, (double) (j * (j + 1)))
                * std::sin ((2 * j + 1) * c * pi / order);
            num += term;
            if (std::abs (term) <= 1e-100 || j > 1000)
                break;
        }

        double den = 0.0;
        for (int j = 1;; ++j)
        {
            const double term = ((j & 1) ? -1.0 : 1.0) * std::pow (q, (double) (j * j)) * std::cos (2 * j * c * pi / order);
            den += term;
            if (std::abs (term) <= 1e-100 || j > 1000)
                break;
        }

        const double omega = num * std::pow (q, 0.25) / (den + 0.5);
        const double omega2 = omega * omega;
        const double x = std::sqrt ((1.0 - omega2 * kappa) * (1.0 - omega2 / kappa)) / (1.0 + omega2);
        // Maps x in 0..1 to an all-pass coefficient in 0..1: x = 0 gives 1, and x = 1 gives 0.
        out[c - 1] = (1.0 - x) / (1.0 + x);
    }
}
