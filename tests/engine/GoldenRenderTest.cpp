/*
 * Compares the engine's renders of a list of patches with reference renders read from disk, once
 * for each instruction set that forBaselineAndWidestSimdTarget selects. Interleaved stereo is
 * split into channels. Patches below full resonance are judged by error energy relative to the
 * golden signal. Full-resonance patches are judged on total level within 0.1 dB, peak frequency
 * within a twentieth of a bin, and third-octave band energies within 0.5 dB. A local radix-2 FFT
 * feeds an averaged Hann power spectrum for those checks. Two further tests check that the patch
 * list covers each rate in both classes, and that rendering in runs matches sample-by-sample
 * rendering bit for bit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

#include "GoldenRender.h"
#include "support/SimdTargets.h"

// The engine against renders recorded from the reference voice path (tools/golden-renders): below
// full resonance the error energy stays 120 dB under the signal; a self-oscillating filter
// amplifies rounding, so there pitch, level and band spectrum must match instead.
namespace
{
juce::File goldenFolder() { return juce::File (LUMORA_GOLDEN_DIR); }

// Channel 0 is left and 1 is right. A trailing odd value is dropped.
std::vector<float> channel (const std::vector<float>& interleaved, int c)
{
    std::vector<float> out (interleaved.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = interleaved[i * 2 + (std::size_t) c];
    return out;
}

double energy (const std::vector<float>& x)
{
    double e = 0.0;
    for (const float v : x)
        e += (double) v * v;
    return e;
}

double errorToSignalDb (const std::vector<float>& golden, const std::vector<float>& actual)
{
    double error = 0.0;
    for (std::size_t i = 0; i < golden.size(); ++i)
    {
        const double d = (double) actual[i] - (double) golden[i];
        error += d * d;
    }
    // An exact match returns -400 dB, because log10 of zero has no finite value.
    if (error == 0.0)
        return -400.0;
    // The 1e-300 floor keeps the division finite if the golden signal has zero energy.
    return 10.0 * std::log10 (error / std::max (energy (golden), 1e-300));
}

void fft (std::vector<std::complex<double>>& a)
{
    const std::size_t n = a.size();
    // This is a bit-reversal permutation in place. It needs n to be a power of two; the only
    // caller passes 8192.
    for (std::size_t i = 1, j = 0; i < n; ++i)
    {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (a[i], a[j]);
    }
    // Butterfly stages double len from 2 to n, rotating each pair by powers of the len-th root of
    // unity.
    for (std::size_t len = 2; len <= n; len <<= 1)
    {
        const double angle = -2.0 * 3.14159265358979323846 / (double) len;
        const std::complex<double> w (std::cos (angle), std::sin (angle));
        for (std::size_t i = 0; i < n; i += len)
        {
            std::complex<double> wk (1.0);
            for (std::size_t k = 0; k < len / 2; ++k)
            {
                const auto u = a[i + k];
                const auto v = a[i + k + len / 2] * wk;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                wk *= w;
            }
        }
    }
}

/** Averaged power spectrum (Hann windows of 8192, half overlap). */
std::vector<double> powerSpectrum (const std::vector<float>& x)
{
    constexpr std::size_t n = 8192;
    std::vector<double> sum (n / 2 + 1, 0.0);
    std::vector<std::complex<double>> frame (n);
    // Frames start every 4096 samples, and a partial frame at the end is ignored. Input shorter
    // than 8192 samples returns all zeros.
    for (std::size_t start = 0; start + n <= x.size(); start += n / 2)
    {
        for (std::size_t i = 0; i < n; ++i)
        {
            const double w = 0.5 - 0.5 * std::cos (2.0 * 3.14159265358979323846 * (double) i / (double) n);
            frame[i] = w * x[start + i];
        }
        fft (frame);
        for (std::size_t k = 0; k <= n / 2; ++k)
            sum[k] += std::norm (frame[k]);
    }
    return sum;
}

/** Frequency of the strongest peak, refined by a parabola through its neighbours. */
double peakFrequency (const std::vector<double>& power, double rate)
{
    // The search starts at bin 1 and stops one bin before the last, so both neighbours always
    // exist and the DC bin is never chosen.
    std::size_t best = 1;
    for (std::size_t k = 2; k + 1 < power.size(); ++k)
        if (power[k] > power[best])
            best = k;
    const double a = std::log (power[best - 1] + 1e-300), b = std::log (power[best] + 1e-300),
                 c = std::log (power[best + 1] + 1e-300);
    // The offset is the vertex of a parabola through the three log powers. For a true local
    // maximum it lies between -0.5 and 0.5 bins.
    const double offset = 0.5 * (a - c) / (a - 2.0 * b + c);
    // For 4097 bins this is rate / 8192, about 5.86 Hz at 48 kHz.
    const double binWidth = rate / (double) ((power.size() - 1) * 2);
    return ((double) best + offset) * binWidth;
}

/** Third-octave band energies from 40 Hz up to 0.45 of the rate. */
std::vector<double> bandEnergies (const std::vector<double>& power, double rate)
{
    const double binWidth = rate / (double) ((power.size() - 1) * 2);
    std::vector<double> bands;
    // Each band spans a factor of 2^(1/3) starting from 40 Hz. Bands stop once the upper edge
    // would pass 0.45 of the rate, which is 21600 Hz at 48 kHz.
    for (double low = 40.0; low * 1.26 < 0.45 * rate; low *= 1.2599210498948732)
    {
        double e = 0.0;
        for (std::size_t k = 0; k < power.size(); ++k)
        {
            const double f = (double) k * binWidth;
            // The edges are half-open, so a bin falls in at most one band.
            if (f >= low && f < low * 1.2599210498948732)
                e += power[k];
        }
        bands.push_back (e);
    }
    return bands;
}

double db (double ratio) { return 10.0 * std::log10 (ratio); }

void compareWithGolden (const GoldenPatch& patch, const std::vector<float>& golden, const std::vector<float>& actual)
{
    ASSERT_EQ (golden.size(), actual.size()) << patch.name;

    for (int c = 0; c < 2; ++c)
    {
        const auto g = channel (golden, c);
        const auto a = channel (actual, c);
        // A silent golden channel fails here rather than passing every relative check trivially.
        ASSERT_GT (energy (g), 1e-3) << patch.name << " golden channel " << c << " is silent";

        if (! patch.fullResonance)
        {
            EXPECT_LE (errorToSignalDb (g, a), -120.0) << patch.name << " channel " << c;
            continue;
        }

        EXPECT_NEAR (db (energy (a) / energy (g)), 0.0, 0.1) << patch.name << " level, channel " << c;

        const auto pg = powerSpectrum (g);
        const auto pa = powerSpectrum (a);
        const double binWidth = patch.sampleRate / 8192.0;
        // The allowed pitch error is a twentieth of a bin, about 0.29 Hz at 48 kHz.
        EXPECT_NEAR (peakFrequency (pa, patch.sampleRate), peakFrequency (pg, patch.sampleRate), 0.05 * binWidth)
            << patch.name << " pitch, channel " << c;

        const auto bg = bandEnergies (pg, patch.sampleRate);
        const auto ba = bandEnergies (pa, patch.sampleRate);
        const double strongest = *std::max_element (bg.begin(), bg.end());
        for (std::size_t b = 0; b < bg.size(); ++b)
        {
            // Only bands within 60 dB of the strongest golden band are compared.
            if (bg[b] > strongest * 1e-6)
            {
                EXPECT_NEAR (db (ba[b] / bg[b]), 0.0, 0.5) << patch.name << " band " << b << ", channel " << c;
            }
        }
    }
}
} // namespace

TEST (GoldenRenderTest, EveryPatchMatchesItsReferenceRenderOnBaselineAndWidestSimd)
{
    const auto patches = goldenPatches();
    // At least 12 patches must be defined.
    ASSERT_GE (patches.size(), 12u);
    forBaselineAndWidestSimdTarget ([&] (const std::string& target)
                                    {
        SCOPED_TRACE (target);
        for (const auto& patch : patches)
        {
            const auto file = goldenFileFor (goldenFolder(), patch);
            const auto golden = readGoldenRender (file);
            ASSERT_FALSE (golden.empty()) << "missing reference render " << file.getFullPathName()
                                          << " (scripts/make-goldens.sh writes them)";
            compareWithGolden (patch, golden, renderGoldenPatch (patch));
        } });
}

TEST (GoldenRenderTest, PatchesCoverEveryRateAndBothResonanceClasses)
{
    const auto patches = goldenPatches();
    for (const float rate : { 44100.0f, 48000.0f, 96000.0f })
    {
        // Each of the three rates needs at least one patch below full resonance and one at full
        // resonance.
        EXPECT_TRUE (std::any_of (patches.begin(), patches.end(), [rate] (const GoldenPatch& p)
                                  { return p.sampleRate == rate && ! p.fullResonance; }));
        EXPECT_TRUE (std::any_of (patches.begin(), patches.end(), [rate] (const GoldenPatch& p)
                                  { return p.sampleRate == rate && p.fullResonance; }));
    }
}

// The processor renders the runs between events in one go (voices first, then each output stage
// over the run); every patch must come out bit for bit as sample-by-sample rendering gives it.
TEST (GoldenRenderTest, RunsBetweenEventsRenderExactlyWhatSampleBySampleGives)
{
    for (const auto& patch : goldenPatches())
    {
        const auto bySample = renderGoldenPatch (patch);
        // Passing true renders the same patch in runs.
        const auto inRuns = renderGoldenPatch (patch, true);
        ASSERT_EQ (bySample.size(), inRuns.size()) << patch.name;
        std::size_t firstDifference = bySample.size();
        // memcmp compares bit patterns, so even 0.0 against -0.0 counts as a difference. The loop
        // stops at the first one.
        for (std::size_t i = 0; i < bySample.size() && firstDifference == bySample.size(); ++i)
            if (std::memcmp (&bySample[i], &inRuns[i], sizeof (float)) != 0)
                firstDifference = i;
        // The index is halved to report the stereo frame rather than the interleaved position.
        EXPECT_EQ (firstDifference, bySample.size()) << patch.name << ": first different value at sample " << firstDifference / 2;
    }
}
