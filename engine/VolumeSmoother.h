#pragma once

#include <cmath>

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
    }

    float next (float target) noexcept
    {
        if (std::abs (target - current) > 1e-07f)
            current = (current * steps + target) * factor;
        return current;
    }

    float getCurrent() const noexcept { return current; }

private:
    float steps = 0.0f;
    float factor = 1.0f;
    float sampleRate = 44100.0f;
    float current = 0.0f;
};
