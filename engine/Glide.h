/*
 * Keeps a portamento pitch that moveTowards shifts by step per call toward a target, landing
 * exactly on the target rather than passing it.
 */
#pragma once

/** Portamento state: the gliding pitch and its step per sample. */
struct Glide
{
    float rateScale = 1.0f;
    float glidePitch = 42.0f;
    float step = 0.0f;
    float timeFactor = 1.0f;

    void setSampleRate (float rate) noexcept { rateScale = rate / 44100.0f; }

    /* An equal pitch, or a step of zero, leaves glidePitch unchanged. */
    void moveTowards (float target) noexcept
    {
        if (glidePitch < target)
            glidePitch = glidePitch + step >= target ? target : glidePitch + step;
        else if (glidePitch > target)
            glidePitch = glidePitch - step <= target ? target : glidePitch - step;
    }
};
