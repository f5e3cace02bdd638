#include "engine/LadderCore.h"

#include <algorithm>
#include <cmath>

#include "engine/FastMath.h"
#include "engine/KivRandom.h"

namespace
{
inline double saturationGain (double t) noexcept
{
    const double t2 = t * t;
    return (t2 + 50.0) / (15.0 * t2 + 50.0);
}

inline double drive (double t) noexcept { return t > 0.0 ? t * 1.08 : t; }
} // namespace

std::uint32_t LadderCore::drawSeed() noexcept
{
    const auto r = (std::uint32_t) KivRandom::next();
    return r == 0 ? 16807u : 16807u * r;
}

LadderCore::LadderCore (float rate) noexcept
    : sampleRate (rate), random (drawSeed()), maxCutoff (rate / 4.0f)
{
}

void LadderCore::setSampleRate (float rate) noexcept
{
    sampleRate = rate;
    maxCutoff = rate / 4.0f;
    previousInput = 0.0;
    resetStages (0.0);
}

void LadderCore::resetStages (double value) noexcept
{
    stage1 = stage2 = stage3 = stage4 = value;
}

float LadderCore::nextUnitRandom() noexcept
{
    return (float) (FastMath::nextRandom (random) & 0x7fffffffu) / 2147483648.0f;
}

void LadderCore::updateCoefficients (float cv, float resonance) noexcept
{
    float f = 440.0f * FastMath::pow2 (15.0f * cv - 5.4833336f) / oversamplingFactor;
    f = std::min (std::max (f, 0.0f), maxCutoff);

    jitterPhase1 += jitterRate1 * 0.4f * f / sampleRate;
    f += 0.0008f * f * FastMath::sin (FastMath::twoPi * jitterPhase1);
    if (jitterPhase1 >= 1.0f)
    {
        jitterRate1 = 0.2f + 0.8f * nextUnitRandom();
        jitterPhase1 -= 1.0f;
    }

    jitterPhase2 += jitterRate2 * 0.95f * f / sampleRate;
    f += 0.0016f * f * FastMath::sin (FastMath::twoPi * jitterPhase2);
    if (jitterPhase2 >= 1.0f)
    {
        jitterRate2 = 0.02f + 3.8f * nextUnitRandom();
        jitterPhase2 -= 1.0f;
    }

    f = std::max (f, 0.0f);

    const float theta = FastMath::pi * std::min (f / sampleRate, 0.99f);
    cutoffCoefficient = (double) (FastMath::sin (theta) / FastMath::sin (theta + FastMath::pi * 0.5f));
    feedback = 4.4444444 * (double) resonance;
}

float LadderCore::step (double v, double r) noexcept
{
    const double g = cutoffCoefficient;
    const double k = feedback;

    const double t0 = drive ((previousInput + v) * 0.5 - k * stage4);
    previousInput = v;
    const double gain0 = saturationGain (t0);

    const double gain1 = saturationGain (drive (2.7 * stage1));
    const double gain2 = saturationGain (drive (0.37037037 * stage2));
    const double gain3 = saturationGain (drive (1.5 * stage3));
    const double gain4 = saturationGain (drive (0.6666667 * stage4));

    const double g1 = g * gain1, g2 = g * gain2, g3 = g * gain3, g4 = g * gain4;
    const double h1 = 1.0 / (1.0 + g1), h2 = 1.0 / (1.0 + g2), h3 = 1.0 / (1.0 + g3), h4 = 1.0 / (1.0 + g4);

    const double p3 = g3 * h3 * h4;
    const double p2 = p3 * g2 * h2;
    const double p1 = p2 * g1 * h1;
    const double px = g * gain0 * p1;

    const double y = (p1 * stage1 + p2 * stage2 + p3 * stage3 + h4 * stage4 + px * v) / (1.0 + k * px);

    const double w0 = ((1.7 * r + 1.0) * v - k * y) * gain0;
    const double w1 = (g * w0 + stage1) * h1 * gain1;
    const double w2 = (g * w1 + stage2) * h2 * gain2;
    const double w3 = (g * w2 + stage3) * h3 * gain3;

    stage1 += 2.0 * g * (w0 - w1);
    stage2 += 2.0 * g * (w1 - w2);
    stage3 += 2.0 * g * (w2 - w3);
    stage4 += 2.0 * g * (w3 - gain4 * y);

    return (float) y;
}
