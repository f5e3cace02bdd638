#pragma once

/** ADSR state of a voice. Times are cached behind "value changed" tests; the level is a double. */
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
    float attackConstant = 0.0f;
    float decayConstant = 0.0f;
    float releaseConstant = 0.0f;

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
        if (a != lastAttack)
        {
            lastAttack = a;
            attackConstant = (a * 3.5f + 0.00098f) * timeScale;
        }
        if (d != lastDecay)
        {
            lastDecay = d;
            decayConstant = (d * 1.4f + 0.000028f) * timeScale;
        }
        if (r != lastRelease)
        {
            lastRelease = r;
            releaseConstant = (r * 4.0f + 0.0002f) * timeScale;
        }

        if (! held)
            state = release;

        switch (state)
        {
            case attack:
            {
                const double c = 0.2 * (double) attackConstant;
                level = (c * level + 1.4) / (c + 1.0);
                if (level >= 1.0)
                    state = decaySustain;
                break;
            }
            case decaySustain:
            {
                const double s = sustainLevel;
                const double c = level < 0.975 ? (double) decayConstant : 1.75 * (double) decayConstant;
                level = (s - 0.01 + level * c) / (c + 1.0);
                if (level <= s)
                    level = s;
                break;
            }
            case release:
            {
                if (level >= 0.15)
                {
                    const double c = 0.5 * (double) releaseConstant;
                    level = c * level / (c + 1.0);
                }
                else
                {
                    const double c = 0.35 * (double) releaseConstant;
                    level = (c * level - 0.01) / (c + 1.0);
                }
                if (level <= 0.0)
                {
                    state = idle;
                    level = 0.0;
                }
                break;
            }
            default: break;
        }

        return (float) level;
    }
};
