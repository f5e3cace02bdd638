#pragma once

#include "engine/HalfbandStage.h"
#include "engine/LadderCore.h"

/** A voice's resonant low-pass, run at four times the sample rate between two-stage half-band
    interpolation and decimation. */
class VoiceFilter
{
public:
    explicit VoiceFilter (float sampleRate) noexcept;

    void setSampleRate (float rate) noexcept;

    /** Fresh note: stages preset to 0.2 at full resonance (it rings at once), else cleared. */
    void resetForNote (float resonance) noexcept;

    /** One base-rate sample: input, cutoff control (1 unit = 15 octaves) and resonance 0..1. */
    float process (float x, float cv, float resonance) noexcept;

private:
    void clearResampling() noexcept;

    LadderCore core;
    HalfbandStage<4> up1;
    HalfbandStage<8> up2;
    HalfbandStage<8> down1;
    HalfbandStage<4> down2;
};
