#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "processor/ParameterIds.h"
#include "support/AudioAnalysis.h"
#include "support/EngineHarness.h"

// The amplifier after each voice's filter: velocity sets the level from a note's first samples,
// and the gain follower takes 4 samples (at 44.1 kHz) to follow a change, or 800 under MPE, and
// starts again from silence when the mode changes.
namespace
{
constexpr float rate = 44100.0f;
constexpr int cycle = 169; // one period of middle C, so windows hold whole cycles of the saw

double levelOfNote (float velocity, size_t from, size_t to)
{
    EngineHarness h (rate);
    h.set (ParameterIds::controlvelocityvolume, 1.0f);
    h.engine->noteOn (1, 60, velocity);
    return AudioAnalysis::rms (h.renderLeft ((int) to), from, to);
}
} // namespace

TEST (VoiceAmplifier, VelocitySetsTheLevelFromTheFirstCycles)
{
    // Early (right after the gate ramp) and later, a half-velocity note is half as loud.
    for (const auto& [from, to] : { std::pair<size_t, size_t>{ 100, 100 + cycle }, { 4000, 4000 + 4 * cycle } })
    {
        SCOPED_TRACE (from);
        const double full = levelOfNote (1.0f, from, to);
        ASSERT_GT (full, 0.01);
        EXPECT_NEAR (levelOfNote (0.5f, from, to) / full, 0.5, 0.005);
    }
}

TEST (VoiceAmplifier, SwitchingMpeRestartsTheGainFollowerWithItsOwnTime)
{
    EngineHarness h (rate);
    h.engine->noteOn (1, 60, 1.0f);
    h.renderLeft (4410);
    const double steady = AudioAnalysis::rms (h.renderLeft (4 * cycle));
    ASSERT_GT (steady, 0.01);

    // Under MPE the follower starts from silence and rises with its 800-sample time.
    h.set (ParameterIds::mpeEnabled, 1.0f);
    const auto rising = h.renderLeft (6000);
    EXPECT_LT (AudioAnalysis::rms (rising, 0, 20) / steady, 0.1);
    EXPECT_NEAR (AudioAnalysis::rms (rising, 800 - cycle / 2, 800 + cycle / 2 + 1) / steady, 1.0 - std::exp (-1.0), 0.05);
    EXPECT_NEAR (AudioAnalysis::rms (rising, 6000 - 4 * cycle, 6000) / steady, 1.0, 0.01);

    // Back without MPE: from silence again, but within a few samples.
    h.set (ParameterIds::mpeEnabled, 0.0f);
    const auto back = h.renderLeft (2000);
    EXPECT_NEAR (AudioAnalysis::rms (back, 100, 100 + 4 * cycle) / steady, 1.0, 0.01);
}
