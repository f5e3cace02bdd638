#pragma once

#include <array>
#include <atomic>

#include "engine/RelaxedAtomic.h"

/** One calibration set: six user values (0..1, 0.5 = no deviation) and the factors the voices
    use directly. The setters keep every derived value in step with its user value; the audio
    thread reads the derived values while the editor or the program reader writes them. */
class VoiceTuning
{
public:
    /** The six user values, in the order the calibration view and the program document list them. */
    enum class Field
    {
        cutoff,
        detune,
        attack,
        decay,
        release,
        pan
    };
    static constexpr int numFields = 6;
    static constexpr std::array<Field, numFields> allFields{ Field::cutoff, Field::detune, Field::attack,
                                                             Field::decay, Field::release, Field::pan };

    /** Both pan gains travel as one value, so a voice never pairs a new left gain with an old right one. */
    struct PanGains
    {
        float left = 1.0f;
        float right = 1.0f;
    };
    static_assert (std::atomic<PanGains>::is_always_lock_free, "the audio thread reads the gains lock-free");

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
    RelaxedAtomic<PanGains> panGains{ PanGains{} };

    /** One side of panGains, read as a float. A voice reads panGains once per sample instead, so
        both sides come from the same write. */
    class PanGainReader
    {
    public:
        PanGainReader (const RelaxedAtomic<PanGains>& gainsToRead, bool leftSide) noexcept : gains (gainsToRead), left (leftSide) {}
        PanGainReader (const PanGainReader&) = delete;
        PanGainReader& operator= (const PanGainReader&) = delete;

        operator float() const noexcept
        {
            const auto g = gains.load();
            return left ? g.left : g.right;
        }
        float operator()() const noexcept { return *this; }

    private:
        const RelaxedAtomic<PanGains>& gains;
        const bool left;
    };
    const PanGainReader leftGain{ panGains, true };
    const PanGainReader rightGain{ panGains, false };

    /** A voice using this set has started a note (the calibration view highlights it). */
    RelaxedAtomic<bool> active{ false };

    // Every setter limits its value to 0..1 first (anything else, NaN included, could push a voice's
    // cutoff, pitch or envelope times out of their ranges).
    void setCutoff (float x) noexcept
    {
        x = limit (x);
        cutoff = x;
        cutoffOffset = offsetFor (x);
    }

    void setDetune (float x) noexcept
    {
        x = limit (x);
        detune = x;
        detuneOffset = offsetFor (x);
    }

    void setAttack (float x) noexcept
    {
        x = limit (x);
        attack = x;
        attackFactor = factorFor (x);
    }

    void setDecay (float x) noexcept
    {
        x = limit (x);
        decay = x;
        decayFactor = factorFor (x);
    }

    void setRelease (float x) noexcept
    {
        x = limit (x);
        release = x;
        releaseFactor = factorFor (x);
    }

    void setPan (float x) noexcept
    {
        x = limit (x);
        pan = x;
        panGains = panGainsFor (x);
    }

    void set (Field field, float x) noexcept
    {
        switch (field)
        {
            case Field::cutoff: setCutoff (x); break;
            case Field::detune: setDetune (x); break;
            case Field::attack: setAttack (x); break;
            case Field::decay: setDecay (x); break;
            case Field::release: setRelease (x); break;
            case Field::pan: setPan (x); break;
        }
    }

    float get (Field field) const noexcept
    {
        switch (field)
        {
            case Field::cutoff: return cutoff;
            case Field::detune: return detune;
            case Field::attack: return attack;
            case Field::decay: return decay;
            case Field::release: return release;
            case Field::pan: return pan;
        }
        return 0.5f;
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

    /** 0..1; NaN counts as the neutral middle. */
    static float limit (float x) noexcept
    {
        if (! (x >= 0.0f))
            return x < 0.0f ? 0.0f : 0.5f;
        return x > 1.0f ? 1.0f : x;
    }

    /** ±0.5 at the ends, flat around the middle so small deviations stay very small. */
    static float offsetFor (float x) noexcept
    {
        const float c = 2.0f * x - 1.0f;
        return c * c * (0.5f * c);
    }

    static float factorFor (float x) noexcept { return offsetFor (x) + 1.0f; }

    /** Equal at the centre (1, 1); full pan leaves one side at 4/3 and silences the other. */
    static PanGains panGainsFor (float p) noexcept
    {
        constexpr float fourThirds = 1.3333334f;
        return { fourThirds - fourThirds * p * p, fourThirds - fourThirds * (1.0f - p) * (1.0f - p) };
    }
};
