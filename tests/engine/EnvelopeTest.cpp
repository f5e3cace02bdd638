/*
 * Checks Envelope::step against DividingEnvelope, which computes the same attack, decay-sustain
 * and release recurrences with a division each sample. State and level must match exactly on every
 * sample. Each case sets a sample rate, a first set of times, a sample from which a second set
 * applies, and a release point. The run continues 15 seconds past release and must end idle.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Envelope.h"

namespace
{
/** The envelope's recurrences written out with their divisions per sample. The envelope must
    match them bit for bit: cached reciprocals, which round differently, moved a factory pad's
    render by -90 dB. */
struct DividingEnvelope
{
    int state = Envelope::attack;
    double level = 0.0;
    float timeScale;

    // The per-phase constants scale with this value, so times track the sample rate. At 48 kHz it
    // is 168000.
    explicit DividingEnvelope (float rate) : timeScale (3.5f * rate) {}

    void step (float a, float d, float r, float sustainLevel, bool held)
    {
        // For example, with a = 0 at 48 kHz, attackConstant is 0.00098 * 168000 = 164.64 and c =
        // 32.93. The first step from 0 then gives 1.4 / 33.93, about 0.041.
        const double attackConstant = (double) ((a * 3.5f + 0.00098f) * timeScale);
        const double decayConstant = (double) ((d * 1.4f + 0.000028f) * timeScale);
        const double releaseConstant = (double) ((r * 4.0f + 0.0002f) * timeScale);
        // Releasing the key moves every state to release, including idle. From idle the level is
        // 0, so the step below returns at once to idle at 0.
        if (! held)
            state = Envelope::release;
        if (state == Envelope::attack)
        {
            const double c = 0.2 * attackConstant;
            // The level is pulled towards 1.4 rather than 1.0, so it crosses 1.0 in a finite
            // number of steps and hands over to decay.
            level = (c * level + 1.4) / (c + 1.0);
            if (level >= 1.0)
                state = Envelope::decaySustain;
        }
        else if (state == Envelope::decaySustain)
        {
            const double s = sustainLevel;
            // The constant is 1.75 times larger while the level is at or above 0.975, so the start
            // of decay moves more slowly.
            const double c = level < 0.975 ? decayConstant : 1.75 * decayConstant;
            // The target sits 0.01 below sustain, so the level crosses the sustain level and is
            // then clamped to it.
            level = (s - 0.01 + level * c) / (c + 1.0);
            if (level <= s)
                level = s;
        }
        else if (state == Envelope::release)
        {
            // Above 0.15 the level decays towards 0 and never reaches it. Below 0.15 it aims at
            // -0.01, so it hits zero and the state becomes idle.
            const double c = (level >= 0.15 ? 0.5 : 0.35) * releaseConstant;
            level = level >= 0.15 ? c * level / (c + 1.0) : (c * level - 0.01) / (c + 1.0);
            if (level <= 0.0)
            {
                state = Envelope::idle;
                level = 0.0;
            }
        }
    }
};

struct Products
{
    float attack, decay, release, sustain;
};

struct EnvelopeCase
{
    const char* name;
    float rate;
    Products first;
    // For example, release-changed-mid-release switches its times at sample 30000, after its
    // release at 20000.
    int changeAt; // sample from which `then` applies
    Products then;
    int releaseAt;
};

class EnvelopeAgainstDivisions : public ::testing::TestWithParam<EnvelopeCase>
{
};

// Every phase, extreme and middle times, and times changed before and inside each phase (the
// envelope checks a phase's time only while that phase runs).
TEST_P (EnvelopeAgainstDivisions, FollowsTheDividedRecurrencesAndPhaseChangesSampleForSample)
{
    const auto& c = GetParam();
    Envelope envelope;
    envelope.setSampleRate (c.rate);
    DividingEnvelope reference (c.rate);

    // The 15 seconds after release give the longest case time to reach idle.
    const int total = c.releaseAt + (int) (15.0f * c.rate);
    for (int n = 0; n < total; ++n)
    {
        const auto& p = n < c.changeAt ? c.first : c.then;
        const bool held = n < c.releaseAt;
        const float out = envelope.step (p.attack, p.decay, p.release, p.sustain, held);
        reference.step (p.attack, p.decay, p.release, p.sustain, held);
        ASSERT_EQ (envelope.state, reference.state) << c.name << " at sample " << n;
        // Levels are compared exactly as doubles, with no tolerance.
        ASSERT_EQ (envelope.level, reference.level) << c.name << " at sample " << n;
        ASSERT_EQ (out, (float) envelope.level);
    }
    EXPECT_EQ (envelope.state, Envelope::idle) << c.name;
}

INSTANTIATE_TEST_SUITE_P (
    Cases,
    EnvelopeAgainstDivisions,
    ::testing::Values (
        EnvelopeCase{ "shortest", 48000.0f, { 0.0f, 0.0f, 0.0f, 0.5f }, 0, { 0.0f, 0.0f, 0.0f, 0.5f }, 2000 },
        EnvelopeCase{ "middle", 44100.0f, { 0.05f, 0.2f, 0.1f, 0.6f }, 0, { 0.05f, 0.2f, 0.1f, 0.6f }, 30000 },
        EnvelopeCase{ "longest-96k", 96000.0f, { 0.4f, 1.0f, 0.3f, 0.3f }, 0, { 0.4f, 1.0f, 0.3f, 0.3f }, 200000 },
        EnvelopeCase{ "full-sustain", 48000.0f, { 0.01f, 0.5f, 0.05f, 1.0f }, 0, { 0.01f, 0.5f, 0.05f, 1.0f }, 20000 },
        EnvelopeCase{ "attack-changed-mid-attack", 48000.0f, { 0.3f, 0.1f, 0.05f, 0.5f }, 3000, { 0.02f, 0.1f, 0.05f, 0.5f }, 40000 },
        EnvelopeCase{ "decay-and-release-changed-in-attack", 48000.0f, { 0.05f, 1.0f, 1.0f, 0.2f }, 500, { 0.05f, 0.02f, 0.01f, 0.2f }, 30000 },
        EnvelopeCase{ "decay-changed-mid-decay", 44100.0f, { 0.0f, 0.6f, 0.05f, 0.1f }, 8000, { 0.0f, 0.05f, 0.05f, 0.1f }, 40000 },
        EnvelopeCase{ "release-changed-mid-release", 96000.0f, { 0.0f, 0.05f, 0.8f, 0.7f }, 30000, { 0.0f, 0.05f, 0.03f, 0.7f }, 20000 },
        EnvelopeCase{ "released-in-attack", 48000.0f, { 0.5f, 0.1f, 0.02f, 0.5f }, 0, { 0.5f, 0.1f, 0.02f, 0.5f }, 1000 }),
    [] (const auto& testInfo)
    {
        // Test names may hold only letters, digits and underscores, so hyphens are replaced.
        std::string name = testInfo.param.name;
        for (auto& ch : name)
            if (ch == '-')
                ch = '_';
        return name;
    });
} // namespace
