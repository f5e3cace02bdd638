#pragma once

/** One division of the delay time while delay sync is on: the delay is 4 × value / tempo seconds. */
struct DelaySyncDivision
{
    const char* label;
    float value;
};

/** The division for a "delayTime" value 0..1 (index floor(20v + 0.5), held inside the table). */
DelaySyncDivision delaySyncDivision (float delayTimeValue) noexcept;
