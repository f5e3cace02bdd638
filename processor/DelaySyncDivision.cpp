#include "processor/DelaySyncDivision.h"

#include <array>
#include <cmath>

namespace
{
// Two thirds as the stored constant has it (2.4999998 for "1/16T").
constexpr float triplet (float plain) { return plain * 0.6666666f; }

constexpr std::array<DelaySyncDivision, 21> divisions{ {
    { "1/16", 3.75f },
    { "1/16T", triplet (3.75f) },
    { "1/16.", 5.625f },
    { "1/8", 7.5f },
    { "1/8T", triplet (7.5f) },
    { "1/8.", 11.25f },
    { "1/4", 15.0f },
    { "1/4T", triplet (15.0f) },
    { "1/4.", 22.5f },
    { "1/2", 30.0f },
    { "1/2T", triplet (30.0f) },
    { "1/2.", 45.0f },
    { "1/1", 60.0f },
    { "1/1T", triplet (60.0f) },
    { "1/1.", 90.0f },
    { "2/1", 120.0f },
    { "2/1T", triplet (120.0f) },
    { "2/1.", 180.0f },
    { "4/1", 240.0f },
    { "4/1T", triplet (240.0f) },
    { "4/1.", 360.0f },
} };
} // namespace

DelaySyncDivision delaySyncDivision (float delayTimeValue) noexcept
{
    // A value outside 0..1 (or NaN) from a broken program still lands on a real division.
    const float v = std::isfinite (delayTimeValue) ? delayTimeValue : 0.0f;
    const float position = std::floor (20.0f * v + 0.5f);
    const int index = position <= 0.0f ? 0 : (position >= 20.0f ? 20 : static_cast<int> (position));
    return divisions[(size_t) index];
}
