/*
 * Helpers that measure test renders in double precision: level over a sample range, dB conversion,
 * frequency from zero crossings, the amplitude at one frequency and an FFT magnitude spectrum.
 * Ranges run from `from` up to `to`, where a `to` of 0 means the end of the vector.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

/** Measurements on rendered audio. */
namespace AudioAnalysis
{
inline double rms (const std::vector<float>& x, size_t from = 0, size_t to = 0)
{
    to = to == 0 ? x.size() : to;
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    // Dividing by at least 1 makes an empty range return 0 instead of NaN.
    return std::sqrt (sum / (double) std::max<size_t> (1, to - from));
}

inline double mean (const std::vector<float>& x, size_t from = 0, size_t to = 0)
{
    to = to == 0 ? x.size() : to;
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += x[i];
    return sum / (double) std::max<size_t> (1, to - from);
}

inline double peak (const std::vector<float>& x, size_t from = 0, size_t to = 0)
{
    to = to == 0 ? x.size() : to;
    double p = 0.0;
    for (size_t i = from; i < to; ++i)
        p = std::max (p, (double) std::abs (x[i]));
    return p;
}

inline bool allFinite (const std::vector<float>& x)
{
    return std::all_of (x.begin(), x.end(), [] (float v)
                        { return std::isfinite (v); });
}

// The floor of 1e-30 turns silence into -600 dB rather than minus infinity.
inline double toDb (double ratio) { return 20.0 * std::log10 (std::max (ratio, 1e-30)); }

/** Frequency from the mean spacing of upward zero crossings (linearly interpolated), after the
    mean is removed, from sample `from` on. */
inline double frequencyByZeroCrossings (const std::vector<float>& x, double sampleRate, size_t from = 0)
{
    const double m = mean (x, from);
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = from + 1; i < x.size(); ++i)
    {
        const double a = x[i - 1] - m, b = x[i] - m;
        if (a < 0.0 && b >= 0.0)
        {
            // Linear interpolation: a = -0.25 and b = 0.75 place the crossing a quarter of the way
            // past sample i-1.
            const double t = (double) (i - 1) + a / (a - b);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0.0;
    // For example, eleven crossings spanning 1000 samples at 48000 Hz are ten periods in 1000
    // samples, so the result is 480 Hz.
    return sampleRate * (crossings - 1) / (last - first);
}

/** Amplitude of the component at frequency f (Hann-windowed single-bin DFT). */
inline double amplitudeAt (const std::vector<float>& x, double f, double sampleRate, size_t from = 0)
{
    const size_t n = x.size() - from;
    std::complex<double> acc{};
    double windowSum = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (2.0 * M_PI * (double) i / (double) (n - 1));
        const double phase = -2.0 * M_PI * f * (double) i / sampleRate;
        acc += w * (double) x[from + i] * std::complex<double> (std::cos (phase), std::sin (phase));
        windowSum += w;
    }
    // Dividing by the window's sum undoes the Hann attenuation. The factor 2 restores the half of
    // a real sine held at the negative frequency, so a sine of amplitude A at exactly f reads
    // about A.
    return 2.0 * std::abs (acc) / windowSum;
}

/** Magnitude spectrum (Blackman-Harris window) of 2^order samples from `from`; bin k is k·rate/2^order. */
inline std::vector<double> magnitudeSpectrum (const std::vector<float>& x, int order, size_t from = 0)
{
    // Needs at least 2^order samples from `from` on.
    const size_t n = (size_t) 1 << order;
    std::vector<std::complex<double>> a (n);
    for (size_t i = 0; i < n; ++i)
    {
        const double t = 2.0 * M_PI * (double) i / (double) (n - 1);
        const double w = 0.35875 - 0.48829 * std::cos (t) + 0.14128 * std::cos (2 * t) - 0.01168 * std::cos (3 * t);
        a[i] = w * (double) x[from + i];
    }

    // Bit-reversal reordering: j tracks i with its bits reversed through a reversed-carry
    // increment, and each pair is swapped once, when i < j.
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (a[i], a[j]);
    }
    // Iterative Cooley-Tukey butterflies double the length each pass, with the twiddle w advanced
    // by one root of unity per k.
    for (size_t length = 2; length <= n; length <<= 1)
    {
        const auto step = std::polar (1.0, -2.0 * M_PI / (double) length);
        for (size_t i = 0; i < n; i += length)
        {
            std::complex<double> w (1.0);
            for (size_t k = 0; k < length / 2; ++k)
            {
                const auto u = a[i + k], v = a[i + k + length / 2] * w;
                a[i + k] = u + v;
                a[i + k + length / 2] = u - v;
                w *= step;
            }
        }
    }

    // Only the lower half is kept, since a real input's upper bins mirror it.
    std::vector<double> magnitudes (n / 2);
    for (size_t k = 0; k < n / 2; ++k)
        magnitudes[k] = std::abs (a[k]);
    return magnitudes;
}
} // namespace AudioAnalysis
