#pragma once

#include "engine/RelaxedAtomic.h"

/** One calibration set: six user values (0..1, 0.5 = no deviation) and the factors the voices
    use directly. The setters keep every derived value in step with its user value; the audio
    thread reads the derived values while the editor or the program reader writes them. */
class VoiceTuning
{
public:
    VoiceTuning() = default;

    RelaxedAtomic<float> cutoff{ 0.5f };
    RelaxedAtomic<float> detune{ 0.5f };
    RelaxedAtomic<float> attack{ 0.5f };
    RelaxedAtomic<float> decay{ 0.5f };
    RelaxedAtomic<float> release{ 0.5f };
    RelaxedAtomic<float> pan{ 0.5f };

    RelaxedAtomic<float> cutoffOffset{ 0.0f };
    RelaxedAtomic<float> detuneOffset{ 0.0f };
    RelaxedAtomic<float> attackFactor{ 1.0f };
    RelaxedAtomic<float> decayFactor{ 1.0f };
    RelaxedAtomic<float> releaseFactor{ 1.0f };
    RelaxedAtomic<float> leftGain{ 1.0f };
    RelaxedAtomic<float> rightGain{ 1.0f };

    /** A voice using this set has started a note (the calibration view highlights it). */
    RelaxedAtomic<bool> active{ false };

    void setCutoff (float x) noexcept
    {
        cutoff = x;
        cutoffOffset = offsetFor (x);
    }

    void setDetune (float x) noexcept
    {
        detune = x;
        detuneOffset = offsetFor (x);
    }

    void setAttack (float x) noexcept
    {
        attack = x;
        attackFactor = offsetFor (x) + 1.0f;
    }

    void setDecay (float x) noexcept
    {
        decay = x;
        decayFactor = offsetFor (x) + 1.0f;
    }

    void setRelease (float x) noexcept
    {
        release = x;
        releaseFactor = offsetFor (x) + 1.0f;
    }

    void setPan (float x) noexcept
    {
        pan = x;
        constexpr float fourThirds = 1.3333334f;
        leftGain = fourThirds - fourThirds * x * x;
        rightGain = fourThirds - fourThirds * (1.0f - x) * (1.0f - x);
    }

    void resetToDefaults() noexcept
    {
        setCutoff (0.5f);
        setDetune (0.5f);
        setAttack (0.5f);
        setDecay (0.5f);
        setRelease (0.5f);
        setPan (0.5f);
        active = false;
    }

    /** ±0.5 at the ends, flat around the middle so small deviations stay very small. */
    static float offsetFor (float x) noexcept
    {
        const float c = 2.0f * x - 1.0f;
        return c * c * (0.5f * c);
    }
};
