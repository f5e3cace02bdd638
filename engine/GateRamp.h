#pragma once

/** The amplifier in gate mode: a ramp of about 1.4 ms up and 1.6 ms down at any rate. */
struct GateRamp
{
    float riseStep = 700.0f / 44100.0f;
    float fallStep = 640.0f / 44100.0f;
    float level = 0.0f;
    bool active = true;

    void setSampleRate (float rate) noexcept
    {
        riseStep = 700.0f / rate;
        fallStep = 640.0f / rate;
        level = 0.0f;
        active = true;
    }

    bool isSilent() const noexcept { return ! active && level <= 0.0f; }
};
