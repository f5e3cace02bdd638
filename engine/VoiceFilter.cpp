/*
 * Runs one voice's resonant low-pass at four times the sample rate. Each input sample is doubled
 * by a wide half-band stage and doubled again by a sharp one, then passes through four ladder
 * steps. Those outputs are halved twice, sharp stage then wide, back to one sample.
 */
#include "engine/VoiceFilter.h"

#include <cmath>

namespace
{
struct HalfbandDesigns
{
    double sharp[8];
    double wide[4];

    HalfbandDesigns() noexcept
    {
        designHalfbandCoefficients (sharp, 8, 0.01);
        designHalfbandCoefficients (wide, 4, 0.255);
    }
};

const HalfbandDesigns& designs() noexcept
{
    // Built on first use and shared by every filter, so the designs are computed once.
    static const HalfbandDesigns instance;
    return instance;
}
} // namespace

VoiceFilter::VoiceFilter (float sampleRate) noexcept : core (sampleRate)
{
    const auto& d = designs();
    // The wide design works at the base rate and the sharp one at twice it, on both the way up and
    // the way down.
    up1.setCoefficients (d.wide);
    up2.setCoefficients (d.sharp);
    down1.setCoefficients (d.sharp);
    down2.setCoefficients (d.wide);
}

void VoiceFilter::setSampleRate (float rate) noexcept
{
    core.setSampleRate (rate);
    clearResampling();
}

void VoiceFilter::resetForNote (float resonance) noexcept
{
    core.resetStages (resonance == 1.0f ? 0.2 : 0.0);
    clearResampling();
}

void VoiceFilter::clearResampling() noexcept
{
    up1.reset();
    up2.reset();
    down1.reset();
    down2.reset();
}

float VoiceFilter::process (float x, float cv, float resonance) noexcept
{
    // A non-finite control value must never reach the ladder's states.
    if (! std::isfinite (cv))
        cv = 0.0f;
    if (! std::isfinite (x))
        x = 0.0f;

    float a0, a1, u0, u1, u2, u3;
    up1.upsample (x, a0, a1);
    up2.upsample (a0, u0, u1);
    up2.upsample (a1, u2, u3);

    // One coefficient update serves all four oversampled steps of this sample.
    core.updateCoefficients (cv, resonance);
    const double r = resonance;
    const float o0 = core.step (u0 * 0.25f, r);
    const float o1 = core.step (u1 * 0.25f, r);
    const float o2 = core.step (u2 * 0.25f, r);
    const float o3 = core.step (u3 * 0.25f, r);

    const float d0 = down1.downsample (o0, o1);
    const float d1 = down1.downsample (o2, o3);
    const float y = down2.downsample (d0, d1);

    // A non-finite output clears the ladder and resamplers, so the next sample starts from
    // silence.
    if (! std::isfinite (y))
    {
        core.clear();
        clearResampling();
        return 0.0f;
    }
    return y;
}
