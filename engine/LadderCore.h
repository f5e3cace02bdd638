#pragma once

#include <cstdint>

/** The resonant low-pass proper: four saturating one-pole stages with feedback from the last,
    solved without a unit delay, at four times the base rate. Its cutoff carries a faint jitter
    from two sines with random rates. */
class LadderCore
{
public:
    explicit LadderCore (float sampleRate) noexcept;

    /** The cutoff jitter's generator seed, drawn from the shared source as every filter draws it. */
    static std::uint32_t drawSeed() noexcept;

    void setSampleRate (float rate) noexcept;
    void resetStages (double value) noexcept;
    void clear() noexcept
    {
        previousInput = 0.0;
        resetStages (0.0);
    }

    /** New coefficients from cv (1 unit = 15 octaves) and resonance; once per base-rate sample. */
    void updateCoefficients (float cv, float resonance) noexcept;

    /** One oversampled step; r is the resonance (it sets the input boost). */
    float step (double v, double r) noexcept;

    double getCutoffCoefficient() const noexcept { return cutoffCoefficient; }
    double getFeedback() const noexcept { return feedback; }

private:
    float nextUnitRandom() noexcept;

    float sampleRate;
    float jitterRate1 = 1.0f;
    float jitterRate2 = 1.0f;
    std::uint32_t random;
    float jitterPhase1 = 0.0f;
    float jitterPhase2 = 0.1f;
    float oversamplingFactor = 4.0f;
    float maxCutoff;
    double previousInput = 0.0;
    double stage1 = 0.0, stage2 = 0.0, stage3 = 0.0, stage4 = 0.0;
    double cutoffCoefficient = 0.0;
    double feedback = 0.0;
};
