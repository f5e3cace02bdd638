/*
 * Builds, once per process, the table of a band-limited step: the running sum of a
 * Blackman-windowed sinc, normalized to end at 1. Each StepCorrector binds a reference to this
 * table.
 */
#include "engine/StepCorrector.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace
{
std::array<float, StepCorrector::tableLength + 1> buildStepTable()
{
    constexpr int n = StepCorrector::tableLength;
    constexpr double pi = 3.14159265358979323846;
    std::vector<double> running ((std::size_t) n + 1);
    double sum = 0.0;
    for (int i = 0; i <= n; ++i)
    {
        // The sinc is sampled 128 points per zero crossing and centred on the middle point, so the
        // 4097 points span 32 crossings.
        const double x = (i - n / 2) / 128.0;
        const double sinc = x == 0.0 ? 1.0 : std::sin (pi * x) / (pi * x);
        const double t = (double) i / n;
        const double window = 0.42 - 0.5 * std::cos (2.0 * pi * t) + 0.08 * std::cos (4.0 * pi * t);
        sum += sinc * window;
        running[(std::size_t) i] = sum;
    }

    std::array<float, StepCorrector::tableLength + 1> table{};
    for (int i = 0; i <= n; ++i)
        table[(std::size_t) i] = (float) (running[(std::size_t) i] / sum);
    return table;
}
} // namespace

const std::array<float, StepCorrector::tableLength + 1>& StepCorrector::table() noexcept
{
    static const auto instance = buildStepTable();
    return instance;
}

StepCorrector::StepCorrector() noexcept : stepTable (table()) {}
