#include "engine/LadderCore.h"

#include <algorithm>
#include <cmath>

#include "engine/FastMath.h"
#include "engine/KivRandom.h"

namespace
{
inline double drive (double t) noexcept { return std::max (t, t * 1.08); }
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
    // solution divides by 1 + g n / d = e / d with e = d + g n. Over the common denominator the
    // feedback solution y needs one division, and the quotients the state update needs come from
    // one more, of the product of their denominators, peeled apart by multiplications. Both are
    // off each other's path: divisions and long dependency chains are what this loop waits on.
    const double t0 = drive ((previousInput + v) * 0.5 - k * stage4);
    previousInput = v;
    const double t1 = drive (2.7 * stage1);
    const double t2 = drive (0.37037037 * stage2);
    const double t3 = drive (1.5 * stage3);
    const double t4 = drive (0.6666667 * stage4);

    const double q0 = t0 * t0, q1 = t1 * t1, q2 = t2 * t2, q3 = t3 * t3, q4 = t4 * t4;
    const double n0 = q0 + 50.0, n1 = q1 + 50.0, n2 = q2 + 50.0, n3 = q3 + 50.0, n4 = q4 + 50.0;
    const double d0 = 15.0 * q0 + 50.0, d4 = 15.0 * q4 + 50.0;
    const double gn0 = g * n0, gn1 = g * n1, gn2 = g * n2, gn3 = g * n3;
    const double e1 = (15.0 * q1 + 50.0) + gn1, e2 = (15.0 * q2 + 50.0) + gn2, e3 = (15.0 * q3 + 50.0) + gn3,
                 e4 = d4 + g * n4;

    const double g23 = gn2 * gn3;
    const double g123 = gn1 * g23;
    const double g0123 = gn0 * g123;
    const double e12 = e1 * e2;
    const double e123 = e12 * e3;
    const double sum = (g123 * stage1 + (e1 * g23) * stage2) + ((e12 * gn3) * stage3 + e123 * stage4);
    const double d04 = d0 * d4;
    const double dg = d4 * g0123;
    const double y = (d04 * sum + dg * v) / ((d0 * e4) * e123 + k * dg);

    const double e3d4 = e3 * d4;
    const double all = (e12 * e3d4) * d0;
    const double inverse = 1.0 / all;
    const double rest = inverse * d0; // 1 / (e1 e2 e3 d4)
    const double gain0 = n0 * (inverse * (e12 * e3d4));
    const double re1 = rest * (e2 * e3d4), re2 = rest * (e1 * e3d4), re3 = rest * (e12 * d4);
    const double gain4 = n4 * (rest * (e12 * e3));

    const double w0 = ((1.7 * r + 1.0) * v - k * y) * gain0;
    const double w1 = (gn1 * re1) * w0 + (n1 * re1) * stage1;
    const double w2 = (gn2 * re2) * w1 + (n2 * re2) * stage2;
    const double w3 = (gn3 * re3) * w2 + (n3 * re3) * stage3;

    stage1 += 2.0 * g * (w0 - w1);
    stage2 += 2.0 * g * (w1 - w2);
    stage3 += 2.0 * g * (w2 - w3);
    stage4 += 2.0 * g * (w3 - gain4 * y);

    return (float) y;
}
