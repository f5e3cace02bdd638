#pragma once

/** ADSR state of a voice. Times are cached behind "value changed" tests; the level is a double.
    Each phase is a one-pole step level' = level * mul + add whose divisions are done when a time
    changes, not per sample. */
struct Envelope
{
    static constexpr int attack = 0;
    static constexpr int decaySustain = 1;
    static constexpr int release = 3;
    static constexpr int idle = 4;

    int state = attack;
    float timeScale = 3.5f * 44100.0f;
    float lastAttack = -1.0f;
    float lastDecay = -1.0f;
    float lastRelease = -1.0f;
    double level = 0.0;

    // Attack: towards 1.4.
    double attackMul = 0.0, attackAdd = 0.0;
    // Decay: towards sustain - 0.01, 1.75 times slower from 0.975 up; add = (sustain - 0.01) * inv.
    double decayMul = 0.0, decayInv = 0.0;
    double decaySlowMul = 0.0, decaySlowInv = 0.0;
    // Release: towards 0 from 0.15 up, below it towards -0.01.
    double releaseMul = 0.0;
    double releaseTailMul = 0.0, releaseTailAdd = 0.0;

    void setSampleRate (float rate) noexcept
    {
        timeScale = 3.5f * rate;
        state = attack;
        lastAttack = lastDecay = lastRelease = -1.0f;
        level = 0.0;
    }

    /** One sample; a, d, r are the attack, decay and release products, held whether the note is held. */
    float step (float a, float d, float r, float sustainLevel, bool held) noexcept
    {
        return step ([a]
                     { return a; },
                     [d]
                     { return d; },
                     [r]
                     { return r; },
                     sustainLevel, held);
    }

    /** The same with the products given as functions: only the running phase's product is formed
        and checked for a change (the others are when their phase runs, with the same result). */
    template <typename AttackFn, typename DecayFn, typename ReleaseFn>
    float step (AttackFn attackProduct, DecayFn decayProduct, ReleaseFn releaseProduct, float sustainLevel, bool held) noexcept
    {
        if (! held)
            state = release;

        switch (state)
        {
            case attack:
                if (const float a = attackProduct(); a != lastAttack)
                    setAttack (a);
                level = level * attackMul + attackAdd;
                if (level >= 1.0)
                    state = decaySustain;
                break;

            case decaySustain:
            {
                if (const float d = decayProduct(); d != lastDecay)
                    setDecay (d);
                const double s = sustainLevel;
                const bool fast = level < 0.975;
                const double mul = fast ? decayMul : decaySlowMul;
                const double inv = fast ? decayInv : decaySlowInv;
                level = level * mul + (s - 0.01) * inv;
                if (level <= s)
                    level = s;
                break;
            }

            case release:
                if (const float r = releaseProduct(); r != lastRelease)
                    setRelease (r);
                level = level >= 0.15 ? level * releaseMul : level * releaseTailMul + releaseTailAdd;
                if (level <= 0.0)
                {
                    state = idle;
                    level = 0.0;
                }
                break;

            default: break;
        }

        return (float) level;
    }

private:
    void setAttack (float a) noexcept
    {
        lastAttack = a;
        const double c = 0.2 * (double) ((a * 3.5f + 0.00098f) * timeScale);
        const double inv = 1.0 / (c + 1.0);
        attackMul = c * inv;
        attackAdd = 1.4 * inv;
    }

    void setDecay (float d) noexcept
    {
        lastDecay = d;
        const double c = (double) ((d * 1.4f + 0.000028f) * timeScale);
        decayInv = 1.0 / (c + 1.0);
        decayMul = c * decayInv;
        const double slow = 1.75 * c;
        decaySlowInv = 1.0 / (slow + 1.0);
        decaySlowMul = slow * decaySlowInv;
    }

    void setRelease (float r) noexcept
    {
        lastRelease = r;
        const double constant = (double) ((r * 4.0f + 0.0002f) * timeScale);
        const double c = 0.5 * constant;
        releaseMul = c / (c + 1.0);
        const double tail = 0.35 * constant;
        const double inv = 1.0 / (tail + 1.0);
        releaseTailMul = tail * inv;
        releaseTailAdd = -0.01 * inv;
    }
};
