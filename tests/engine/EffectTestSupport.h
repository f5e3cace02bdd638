#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>

#include "processor/AudioProcessorDummy.h"
#include "processor/Params.h"

namespace EffectTestSupport
{
/** A parameter set on a processor of its own, as the effects see it inside the plug-in. */
struct ParameterSet
{
    AudioProcessorDummy processor;
    Params params{ processor };
};

/** Deterministic white noise in -1..1. */
struct Noise
{
    std::uint32_t state = 12345u;
    float next() noexcept
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<float> (state >> 8) / 8388608.0f - 1.0f;
    }
};

struct Stereo
{
    std::vector<float> left, right;
};

/** Renders a stereo stage over a mono input fed to both sides. */
template <typename Stage>
Stereo render (Stage& stage, const std::vector<float>& input)
{
    juce::ScopedNoDenormals noDenormals;
    Stereo out;
    out.left.resize (input.size());
    out.right.resize (input.size());
    for (size_t i = 0; i < input.size(); ++i)
    {
        float l = input[i], r = input[i];
        stage.processSample (l, r);
        out.left[i] = l;
        out.right[i] = r;
    }
    return out;
}

inline std::vector<float> impulse (size_t length, size_t at = 0, float height = 1.0f)
{
    std::vector<float> x (length, 0.0f);
    if (at < length)
        x[at] = height;
    return x;
}

inline double rms (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    to = std::min (to, x.size());
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return to > from ? std::sqrt (sum / (double) (to - from)) : 0.0;
}

inline bool allFinite (const std::vector<float>& x)
{
    for (auto v : x)
        if (! std::isfinite (v))
            return false;
    return true;
}

inline float peakAbs (const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX)
{
    float peak = 0.0f;
    to = std::min (to, x.size());
    for (size_t i = from; i < to; ++i)
        peak = std::max (peak, std::abs (x[i]));
    return peak;
}

/** Index of the largest magnitude in [from, to). */
inline size_t peakIndex (const std::vector<float>& x, size_t from, size_t to)
{
    size_t best = from;
    to = std::min (to, x.size());
    for (size_t i = from; i < to; ++i)
        if (std::abs (x[i]) > std::abs (x[best]))
            best = i;
    return best;
}

/** First index in [from, end) whose magnitude exceeds the threshold, or x.size(). */
inline size_t onset (const std::vector<float>& x, float threshold, size_t from = 0)
{
    for (size_t i = from; i < x.size(); ++i)
        if (std::abs (x[i]) > threshold)
            return i;
    return x.size();
}

inline std::vector<float> sine (double frequency, double sampleRate, size_t length, float amplitude = 0.5f)
{
    std::vector<float> x (length);
    for (size_t i = 0; i < length; ++i)
        x[i] = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (double) i / sampleRate);
    return x;
}
} // namespace EffectTestSupport
