#include "engine/LadderCore.h"

#include <algorithm>
#include <cmath>

#include "engine/FastMath.h"
#include "engine/KivRandom.h"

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

    // Stage i's saturation gain is n / d with n = t² + 50, d = 15 t² + 50 and t its driven,
    // scaled state; its one-pole solution divides by e = d + g n. Over common denominators every
    // quotient of the step, the feedback solution y included, comes from one division, whose
    // divisor is ready a few products after the states: the long chain from one step's states
    // to the next is squares, products, the division, one multiply and one add.
    const double gp = g + 15.0;
    const double g50 = g * 50.0;
    const double h = g50 + 50.0;
    const double kg = k * g;
    const double gv = g * v;
    const double gDv = g * ((1.7 * r + 1.0) * v);

    // t² from the square of the state, the drive's steeper slope for positive t in the constant.
    constexpr double c1 = 2.7, c2 = 0.37037037, c3 = 1.5, c4 = 0.6666667, up = 1.08 * 1.08;
    const double u = (previousInput + v) * 0.5 - k * stage4;
    previousInput = v;
    const double uu = u * u;
    const bool rising = u > 0.0;
    const double n0 = uu * (rising ? up : 1.0) + 50.0;
    const double d0 = uu * (rising ? 15.0 * up : 15.0) + 50.0;
    const double q1 = (stage1 * stage1) * (stage1 > 0.0 ? up * c1 * c1 : c1 * c1);
    const double q2 = (stage2 * stage2) * (stage2 > 0.0 ? up * c2 * c2 : c2 * c2);
    const double q3 = (stage3 * stage3) * (stage3 > 0.0 ? up * c3 * c3 : c3 * c3);
    const double q4 = (stage4 * stage4) * (stage4 > 0.0 ? up * c4 * c4 : c4 * c4);

    const double gn1 = q1 * g + g50, gn2 = q2 * g + g50, gn3 = q3 * g + g50;
    const double e1 = q1 * gp + h, e2 = q2 * gp + h, e3 = q3 * gp + h, e4 = q4 * gp + h;
    const double d4 = q4 * 15.0 + 50.0;

    // Stage i's input sum times the denominators before it is sig_i + pi_i g (drive v - k y).
    const double de1 = d0 * e1;
    const double sig1 = d0 * stage1;
    const double sig2 = de1 * stage2 + gn1 * sig1;
    const double g12 = gn1 * gn2;
    const double sig3 = de1 * (e2 * stage3 + gn2 * stage2) + g12 * sig1;
    const double pi2 = n0 * gn1;
    const double pi3 = n0 * g12;
    const double psi = pi3 * gn3;
    const double p3 = de1 * (e2 * e3);
    const double den = p3 * e4 + (d4 * kg) * psi; // y = num / den
    const double all = p3 * d4;
    const double z = 1.0 / (all * den);
    const double num = (gn3 * d4) * sig3 + ((gv * d4) * psi + all * stage4);
    const double y = (num * all) * z;

    const double a1 = (sig1 + n0 * gDv) * den - (n0 * kg) * num;
    const double a2 = (sig2 + pi2 * gDv) * den - (pi2 * kg) * num;
    const double a3 = (sig3 + pi3 * gDv) * den - (pi3 * kg) * num;
    const double twoD4 = d4 + d4;
    const double e3d4 = e3 * twoD4;
    const double m1 = ((e1 - gn1) * (e2 * e3d4)) * a1;
    const double m2 = ((e2 - gn2) * e3d4) * a2;
    const double m3 = ((e3 - gn3) * twoD4) * a3;
    const double gn4 = e4 - d4;
    const double m4 = (gn3 * twoD4) * a3 - ((gn4 + gn4) * p3) * num;

    stage1 = m1 * z - stage1;
    stage2 = m2 * z - stage2;
    stage3 = m3 * z - stage3;
    stage4 = stage4 + m4 * z;

    return (float) y;
}
