#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "engine/Chorus.h"
#include "tests/engine/EffectTestSupport.h"

using namespace EffectTestSupport;

namespace
{
/** The chorus with its two switches, as the engine drives it. */
struct SwitchedChorus
{
    explicit SwitchedChorus (float rate) : chorus (rate) {}
    void processSample (float& l, float& r) noexcept { chorus.processSample (l, r, chorusIOn, chorusIIOn); }
    void setSampleRate (float rate) { chorus.setSampleRate (rate); }
    float getDelaySamples (Chorus::LineIndex line) const { return chorus.getDelaySamples (line); }

    Chorus chorus;
    bool chorusIOn = false, chorusIIOn = false;
};
} // namespace

TEST (Chorus, BothModesOffLeaveTheSignalBitIdentical)
{
    SwitchedChorus chorus (48000.0f);
    Noise noise;
    for (int i = 0; i < 20000; ++i)
    {
        const float inL = i == 7 ? -0.0f : noise.next();
        const float inR = noise.next();
        float l = inL, r = inR;
        chorus.processSample (l, r);
        ASSERT_EQ (std::memcmp (&l, &inL, sizeof (float)), 0) << "sample " << i;
        ASSERT_EQ (std::memcmp (&r, &inR, sizeof (float)), 0) << "sample " << i;
    }
}

TEST (Chorus, LineLengthsFollowTheRateAndStayWithinTheirMemory)
{
    struct Case
    {
        float rate;
        int lengthI, lengthII;
    };
    const Case cases[] = {
        { 44100.0f, 572, 616 },
        { 48000.0f, 624, 672 },
        { 96000.0f, 1248, 1344 },
        { 192000.0f, 2496, 2688 },
        { 384000.0f, 4992, 5376 },
        { 768000.0f, 9984, 10752 },
        // Beyond the highest supported rate the lines keep their full memory.
        { 2000000.0f, 9984, 10752 },
        // Absurdly low rates keep a line that can still be read behind its write position.
        { 10.0f, 2, 2 },
    };

    for (const auto& c : cases)
    {
        Chorus chorus (44100.0f);
        chorus.setSampleRate (c.rate);
        EXPECT_EQ (chorus.getLineLength (Chorus::lineILeft), c.lengthI) << c.rate;
        EXPECT_EQ (chorus.getLineLength (Chorus::lineIRight), c.lengthI) << c.rate;
        EXPECT_EQ (chorus.getLineLength (Chorus::lineIILeft), c.lengthII) << c.rate;
        EXPECT_EQ (chorus.getLineLength (Chorus::lineIIRight), c.lengthII) << c.rate;
        for (auto line : { Chorus::lineILeft, Chorus::lineIRight, Chorus::lineIILeft, Chorus::lineIIRight })
            EXPECT_LE (chorus.getLineLength (line), chorus.getLineCapacity (line));
    }
}

// The delay of each line sweeps between about 0.2 and 0.8 of its nominal delay, once per LFO
// period (2.5 s for chorus I, 1.2 s for chorus II), at any rate.
TEST (Chorus, SweepRangesAndPeriods)
{
    struct Case
    {
        Chorus::LineIndex line;
        float delayMs;
        float periodSeconds;
    };
    const Case cases[] = {
        { Chorus::lineILeft, 6.5f, 2.5f },
        { Chorus::lineIRight, 6.5f, 2.5f },
        { Chorus::lineIILeft, 7.0f, 1.0f / 0.83f },
        { Chorus::lineIIRight, 7.0f, 1.0f / 0.83f },
    };

    for (float rate : { 44100.0f, 96000.0f })
        for (const auto& c : cases)
        {
            SwitchedChorus chorus (rate);
            chorus.chorusIOn = true;
            chorus.chorusIIOn = true;

            const int total = static_cast<int> (3.0f * c.periodSeconds * rate);
            float minimumMs = 1.0e9f, maximumMs = -1.0e9f;
            std::vector<int> maxima;
            float previous = 0.0f, beforePrevious = 0.0f;
            for (int i = 0; i < total; ++i)
            {
                float l = 0.0f, r = 0.0f;
                chorus.processSample (l, r);
                const float ms = chorus.getDelaySamples (c.line) * 1000.0f / rate;
                if (i > static_cast<int> (0.1f * rate)) // past the start-up of the averaging
                {
                    minimumMs = std::min (minimumMs, ms);
                    maximumMs = std::max (maximumMs, ms);
                    if (previous > beforePrevious && previous >= ms && previous > 0.75f * c.delayMs)
                        maxima.push_back (i - 1);
                }
                beforePrevious = previous;
                previous = ms;
            }

            EXPECT_NEAR (minimumMs, 0.2f * c.delayMs, 0.02f * c.delayMs) << rate;
            EXPECT_NEAR (maximumMs, 0.8f * c.delayMs, 0.02f * c.delayMs) << rate;
            ASSERT_GE (maxima.size(), 2u) << rate;
            const float period = static_cast<float> (maxima.back() - maxima.front()) / static_cast<float> (maxima.size() - 1) / rate;
            EXPECT_NEAR (period, c.periodSeconds, 0.01f * c.periodSeconds) << rate;
        }
}

TEST (Chorus, LeftAndRightSweepInOppositeDirections)
{
    SwitchedChorus chorus (44100.0f);
    chorus.chorusIOn = true;
    float l = 0.0f, r = 0.0f;
    for (int i = 0; i < 20; ++i) // past the few samples the running average takes to build up
        chorus.processSample (l, r);
    const float leftFirst = chorus.getDelaySamples (Chorus::lineILeft);
    const float rightFirst = chorus.getDelaySamples (Chorus::lineIRight);
    for (int i = 0; i < 1000; ++i)
        chorus.processSample (l, r);
    EXPECT_LT (chorus.getDelaySamples (Chorus::lineILeft), leftFirst);
    EXPECT_GT (chorus.getDelaySamples (Chorus::lineIRight), rightFirst);
}

// An impulse comes back within the sweep bounds of chorus I (1.3 to 5.2 ms), added on top of the
// untouched dry impulse; a mode that is off does not move.
TEST (Chorus, ImpulseReturnsWithinTheSweepAndOffModesStandStill)
{
    const float rate = 48000.0f;
    SwitchedChorus chorus (rate);
    chorus.chorusIOn = true;
    const float lineIIBefore = chorus.getDelaySamples (Chorus::lineIILeft);

    // Let the LFO average settle, then send the impulse.
    for (int i = 0; i < 4800; ++i)
    {
        float l = 0.0f, r = 0.0f;
        chorus.processSample (l, r);
    }
    auto out = render (chorus, impulse (1000));
    EXPECT_NEAR (out.left[0], 1.0f, 1.0e-4f); // the dry impulse, plus the DC blockers' tiny offset

    const size_t arrival = peakIndex (out.left, 1, out.left.size());
    const float arrivalMs = static_cast<float> (arrival) * 1000.0f / rate;
    EXPECT_GE (arrivalMs, 1.2f);
    EXPECT_LE (arrivalMs, 5.4f);
    EXPECT_GT (std::abs (out.left[arrival]), 0.05f);
    EXPECT_EQ (chorus.getDelaySamples (Chorus::lineIILeft), lineIIBefore);
}

// Rates far outside what hosts use, and changes between them while playing, give finite output
// and never touch memory beyond the lines.
TEST (Chorus, AnySampleRateGivesFiniteOutput)
{
    const float rates[] = { 10.0f, 1000.0f, 22050.0f, 352800.0f, 768000.0f, 3.0e6f, 0.0f, -44100.0f,
                            std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() };
    SwitchedChorus chorus (10.0f);
    chorus.chorusIOn = true;
    chorus.chorusIIOn = true;
    Noise noise;
    for (float rate : rates)
    {
        chorus.setSampleRate (rate);
        std::vector<float> input (20000);
        for (auto& x : input)
            x = noise.next();
        const auto out = render (chorus, input);
        EXPECT_TRUE (allFinite (out.left) && allFinite (out.right)) << rate;
        EXPECT_LT (peakAbs (out.left), 20.0f) << rate;
    }
}
