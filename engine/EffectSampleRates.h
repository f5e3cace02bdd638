#pragma once

#include <cmath>

/** The sample rates the effects are built for. Hosts run at anything up to 768 kHz; a rate beyond
    that still plays (the effects' memory is sized for 768 kHz, so the longest times get shorter)
    and a rate that is zero, negative or not a number is replaced by the given default. */
namespace EffectSampleRates
{
inline constexpr float highest = 768000.0f;

inline float usable (float sampleRate, float fallback) noexcept
{
    if (! std::isfinite (sampleRate) || sampleRate <= 0.0f)
        return fallback;
    return sampleRate;
}

/** The rate that sizes memory: never above the highest supported rate. */
inline float forMemory (float sampleRate) noexcept
{
    return sampleRate > highest ? highest : sampleRate;
}
} // namespace EffectSampleRates
