#pragma once

#include <algorithm>
#include <cmath>

/** The tempo the synced LFO and arpeggiator rates are computed from. Hosts can report anything;
    a tempo that is not a number counts as 120 bpm and the rest is held within 1..1000 bpm, so a
    rate is never negative, infinite or so fast that a phase wraps many times per sample. */
namespace EngineTempo
{
inline constexpr float slowest = 1.0f;
inline constexpr float fastest = 1000.0f;

inline float usable (float bpm) noexcept
{
    if (std::isnan (bpm))
        return 120.0f;
    return std::clamp (bpm, slowest, fastest);
}
} // namespace EngineTempo
