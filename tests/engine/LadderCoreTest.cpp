#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/KivRandom.h"
#include "engine/LadderCore.h"

// The ladder step is written over common denominators so that few divisions and a short chain
// remain; it must still compute the plain stage-by-stage solution, up to rounding.
namespace
{
/** The step as first written: each stage's gain and one-pole solution divided out on its own. */
struct StageByStageLadder
{
    double previousInput = 0.0, stage1 = 0.0, stage2 = 0.0, stage3 = 0.0, stage4 = 0.0;

    static double drive (double t) { return std::max (t, t * 1.08); }
    static double saturationGain (double t) { return (t * t + 50.0) / (15.0 * t * t + 50.0); }

    float step (double v, double r, double g, double k)
    {
        const double gain0 = saturationGain (drive ((previousInput + v) * 0.5 - k * stage4));
        previousInput = v;
        const double gain1 = saturationGain (drive (2.7 * stage1));
        const double gain2 = saturationGain (drive (0.37037037 * stage2));
        const double gain3 = saturationGain (drive (1.5 * stage3));
        const double gain4 = saturationGain (drive (0.6666667 * stage4));

        const double h1 = 1.0 / (1.0 + g * gain1), h2 = 1.0 / (1.0 + g * gain2), h3 = 1.0 / (1.0 + g * gain3),
                     h4 = 1.0 / (1.0 + g * gain4);
        const double p3 = g * gain3 * h3 * h4;
        const double p2 = p3 * g * gain2 * h2;
        const double p1 = p2 * g * gain1 * h1;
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
};

struct LadderCase
{
    float cv, resonance, amplitude;
};
} // namespace

TEST (LadderCore, StepsAsTheStageByStageSolutionDoes)
{
    // Low, middle and top cutoffs; no, middle, high and full resonance; small signals and ones
    // that drive the stages deep into saturation (where positive and negative halves differ).
    const LadderCase cases[] = { { 0.25f, 0.0f, 0.8f }, { 0.5f, 0.5f, 0.8f }, { 0.8f, 0.9f, 0.8f }, { 0.35f, 0.9f, 0.8f }, { 0.6f, 1.0f, 0.8f }, { 0.3f, 0.5f, 6.0f }, { 0.7f, 0.9f, 6.0f }, { 0.5f, 1.0f, 6.0f }, { 0.95f, 0.5f, 6.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "cv " << c.cv << ", resonance " << c.resonance << ", amplitude " << c.amplitude);
        KivRandom::seed (9u);
        LadderCore core (48000.0f);
        StageByStageLadder reference;
        std::uint32_t noise = 12345u;
        double error = 0.0, signal = 0.0;
        for (int n = 0; n < 24000; ++n)
        {
            noise = noise * 1664525u + 1013904223u;
            const double x = c.amplitude * ((double) (noise >> 8) / 8388608.0 - 1.0);
            core.updateCoefficients (c.cv, c.resonance);
            for (int s = 0; s < 4; ++s)
            {
                const float expected = reference.step (x, c.resonance, core.getCutoffCoefficient(), core.getFeedback());
                const float actual = core.step (x, c.resonance);
                ASSERT_TRUE (std::isfinite (actual)) << "sample " << n;
                error += ((double) actual - expected) * ((double) actual - expected);
                signal += (double) expected * expected;
            }
        }
        ASSERT_GT (signal, 1.0);
        EXPECT_LT (10.0 * std::log10 (std::max (error, 1e-300) / signal), -150.0);
    }
}
