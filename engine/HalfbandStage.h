#pragma once

#include <array>
#include <cstddef>

/** Fills count all-pass coefficients of a polyphase IIR half-band filter (elliptic design) with
    the given transition band (fraction of the sample rate). */
void designHalfbandCoefficients (double* out, int count, double transition) noexcept;

/** Two parallel chains of first-order all-pass cells (even coefficients on path 0, odd on
    path 1): one stage of the voice filter's 2x up- or down-sampler. */
template <int NumCoefficients>
class HalfbandStage
{
public:
    static_assert (NumCoefficients % 2 == 0);
    static constexpr int cellsPerPath = NumCoefficients / 2;

    void setCoefficients (const double* design) noexcept
    {
        for (int i = 0; i < cellsPerPath; ++i)
        {
            a0[(std::size_t) i] = (float) design[2 * i];
            a1[(std::size_t) i] = (float) design[2 * i + 1];
        }
    }

    void reset() noexcept
    {
        x0.fill (0.0f);
        y0.fill (0.0f);
        x1.fill (0.0f);
        y1.fill (0.0f);
    }

    /** Interpolation: one input, two outputs (path 0 first). */
    void upsample (float in, float& first, float& second) noexcept
    {
        first = runPath (in, a0, x0, y0);
        second = runPath (in, a1, x1, y1);
    }

    /** Decimation: two inputs (earlier, later), one output. */
    float downsample (float earlier, float later) noexcept
    {
        return 0.5f * (runPath (later, a0, x0, y0) + runPath (earlier, a1, x1, y1));
    }

private:
    using Cells = std::array<float, (std::size_t) cellsPerPath>;

    static float runPath (float v, const Cells& a, Cells& x, Cells& y) noexcept
    {
        for (std::size_t i = 0; i < (std::size_t) cellsPerPath; ++i)
        {
            const float out = x[i] + a[i] * (v - y[i]);
            x[i] = v;
            y[i] = out;
            v = out;
        }
        return v;
    }

    Cells a0{}, a1{};
    Cells x0{}, y0{}, x1{}, y1{};
};
