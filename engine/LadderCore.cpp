#include "engine/LadderCore.h"

#include <algorithm>
#include <cmath>

#include "engine/FastMath.h"
#include "engine/KivRandom.h"

namespace
{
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

    // Each stage's saturation gain is n / d with n = t² + 50, d = 15 t² + 50, and its one-pole
    // solution divides by 1 + g n / d. Written over e = d + g n, all nine quotients come from one
    // division of the product of the denominators (then peeled apart by multiplications); the
    // feedback solution needs the second. Divisions are the slow part of this loop.
    const double t0 = drive ((previousInput + v) * 0.5 - k * stage4);
    previousInput = v;
    const double t1 = drive (2.7 * stage1);
    const double t2 = drive (0.37037037 * stage2);
    const double t3 = drive (1.5 * stage3);
    const double t4 = drive (0.6666667 * stage4);

    const double q0 = t0 * t0, q1 = t1 * t1, q2 = t2 * t2, q3 = t3 * t3, q4 = t4 * t4;
    const double n0 = q0 + 50.0, n1 = q1 + 50.0, n2 = q2 + 50.0, n3 = q3 + 50.0, n4 = q4 + 50.0;
    const double d0 = 15.0 * q0 + 50.0, d1 = 15.0 * q1 + 50.0, d2 = 15.0 * q2 + 50.0, d3 = 15.0 * q3 + 50.0,
                 d4 = 15.0 * q4 + 50.0;
    const double e1 = d1 + g * n1, e2 = d2 + g * n2, e3 = d3 + g * n3, e4 = d4 + g * n4;
    const double de4 = d4 * e4;

    const double m2 = e1 * e2;
    const double m3 = m2 * e3;
    const double m4 = m3 * de4;
    const double m5 = m4 * d0;
    double inverse = 1.0 / m5;
    const double rd0 = inverse * m4;
    inverse = inverse * d0;
    const double rde4 = inverse * m3;
    inverse = inverse * de4;
    const double re3 = inverse * m2;
    inverse = inverse * e3;
    const double re2 = inverse * e1;
    const double re1 = inverse * e2;

    const double gain0 = n0 * rd0;
    const double gain4 = n4 * (rde4 * e4);
    const double h4 = d4 * (rde4 * d4);
    const double a1 = n1 * re1, a2 = n2 * re2, a3 = n3 * re3; // a = gain · 1 / (1 + g gain)

    const double p3 = (g * a3) * h4;
    const double p2 = (g * a2) * p3;
    const double p1 = (g * a1) * p2;
    const double px = (g * gain0) * p1;

    const double y = (p1 * stage1 + p2 * stage2 + p3 * stage3 + h4 * stage4 + px * v) / (1.0 + k * px);

    const double w0 = ((1.7 * r + 1.0) * v - k * y) * gain0;
    const double w1 = (g * w0 + stage1) * a1;
    const double w2 = (g * w1 + stage2) * a2;
    const double w3 = (g * w2 + stage3) * a3;

    stage1 += 2.0 * g * (w0 - w1);
    stage2 += 2.0 * g * (w1 - w2);
    stage3 += 2.0 * g * (w2 - w3);
    stage4 += 2.0 * g * (w3 - gain4 * y);

    return (float) y;
}
