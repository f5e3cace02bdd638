#pragma once

#include <cmath>
#include <limits>

/** The smoothed output gain: a one-pole follower with a time of 1000 samples at 44.1 kHz, restarted
    from silence by every rate change. */
class VolumeSmoother
{
public:
    static constexpr float time = 1000.0f;

    explicit VolumeSmoother (float rate) noexcept { setSampleRate (rate); }

    void setSampleRate (float rate) noexcept
    {
        sampleRate = rate;
        current = 0.0f;
        steps = rate * 2.2675737e-05f * time;
        factor = 1.0f / (steps + 1.0f);
        stuckOn = std::numeric_limits<float>::quiet_NaN();
    }

    float next (float target) noexcept
    {
        if (target != stuckOn && std::abs (target - current) > 1e-07f)
        {
            const float updated = (current * steps + target) * factor;
            // Rounding can stop the follower short of its target: the same step then gives the
            // same value for ever, so it is not worked out again until the target moves.
            if (updated == current)
                stuckOn = target;
            current = updated;
        }
        return current;
    }

    float getCurrent() const noexcept { return current; }

private:
    float steps = 0.0f;
    float factor = 1.0f;
    float sampleRate = 44100.0f;
    float current = 0.0f;
    float stuckOn = std::numeric_limits<float>::quiet_NaN(); // the target the follower cannot move towards
};
