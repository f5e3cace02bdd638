#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

/** The cheap approximations the voices are tuned with. */
namespace FastMath
{
inline constexpr float pi = 3.14159265358979f;
inline constexpr float twoPi = 6.28318530717959f;

/** 2^x by a rational fit of the fraction written into the exponent bits (error below 0.1 cent).
    x is held to -126..127, so the result is always a finite positive float. */
inline float pow2 (float x) noexcept
{
    x = std::min (std::max (x, -126.0f), 127.0f);
    float z = x - (float) (std::int32_t) x;
    if (x < 0.0f)
        z += 1.0f;
    const auto bits = (std::int32_t) (8388608.0f * (x + 121.274055f + 27.728024f / (4.8425255f - z) - 1.4901291f * z));
    float result;
    std::memcpy (&result, &bits, sizeof (result));
    return result;
}

/** Sine within 4e-5 of the true value; any finite angle. */
inline float sin (float angle) noexcept
{
    if (angle < -pi || angle > pi)
        angle -= twoPi * std::floor ((angle + pi) / twoPi);

    const float y = 1.2732395f * angle - 0.40528473f * angle * std::abs (angle);
    const float y2 = y * y;
    const float y4 = y2 * y2;
    const float tail = 0.20363937f * y2 + 0.015124941f * y4 - 0.0032225901f * y4 * y2;
    return 0.78444487f * y + (y < 0.0f ? -tail : tail);
}

/** One step of the per-object generator (state × 16807 modulo 2^32). */
inline std::uint32_t nextRandom (std::uint32_t& state) noexcept
{
    state *= 16807u;
    return state;
}
} // namespace FastMath
