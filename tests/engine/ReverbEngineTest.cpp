#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "engine/KivRandom.h"
#include "engine/ReverbEngine.h"
#include "processor/ParameterIds.h"
#include "tests/engine/EffectTestSupport.h"

using namespace EffectTestSupport;
namespace ids = ParameterIds;

namespace
{
struct ReverbFixture : ::testing::Test
{
    ParameterSet parameterSet;
    ReverbEngine reverb{ parameterSet.params };

    /** A fresh network with the same random modulators every time. */
    void prepare (float rate)
    {
        KivRandom::seed (77);
        reverb.prepare (rate);
        set (ids::reverbDryWet, 1.0f);
        set (ids::reverbDelay, 0.0f);
        set (ids::reverbSize, 0.8f);
        set (ids::reverbTone, 0.5f);
    }

    void set (const juce::String& id, float v) { reverb.parameterChanged (id, v); }
};
} // namespace

TEST_F (ReverbFixture, LineLengthsAt44100AreThePrimesOfTheTable)
{
    prepare (44100.0f);
    const auto* network = reverb.getAlgorithm();
    ASSERT_NE (network, nullptr);
    EXPECT_EQ (network->getPreDelayLength(), 44101);

    const int left[] = { 3797, 3943, 4127, 4283, 4481, 4643 };
    const int right[] = { 3767, 3989, 4091, 4327, 4441, 4679 };
    for (int k = 0; k < ReverbAlgorithm::numCombs; ++k)
    {
        EXPECT_EQ (network->getCombLength (0, k), left[k]) << k;
        EXPECT_EQ (network->getCombLength (1, k), right[k]) << k;
    }

    const int allPasses[] = { 347, 367, 379, 397, 409, 431, 443, 461, 479, 499, 521 };
    for (int k = 0; k < ReverbAlgorithm::numAllPasses; ++k)
    {
        EXPECT_EQ (network->getAllPassLength (0, k), allPasses[k]) << k;
        EXPECT_EQ (network->getAllPassLength (1, k), allPasses[k]) << k;
    }
}

TEST (ReverbAlgorithm, NextPrime)
{
    const std::pair<int, int> cases[] = { { 0, 0 }, { 3, 3 }, { 4, 5 }, { 44100, 44101 }, { 3797, 3797 }, { 3796, 3797 }, { 48000, 48017 } };
    for (auto [n, prime] : cases)
        EXPECT_EQ (ReverbAlgorithm::nextPrime (n), prime) << n;
}

// The pre-delay shifts the reverb's onset: "reverbDelay" 1.0 by a full second more than 0 (the
// onset itself moves by a few samples with the drifting comb read positions), 0.5 by a quarter.
TEST_F (ReverbFixture, PreDelayByImpulse)
{
    for (float rate : { 44100.0f, 48000.0f })
    {
        const auto onsetFor = [&] (float delay)
        {
            prepare (rate);
            set (ids::reverbDelay, delay);
            const auto out = render (reverb, impulse ((size_t) (1.2f * rate)));
            return static_cast<float> (onset (out.left, 1.0e-7f)) / rate;
        };
        const float shortest = onsetFor (0.0f);
        EXPECT_LT (shortest, 0.06f) << rate; // the combs' own delay
        EXPECT_NEAR (onsetFor (1.0f) - shortest, 1.0f, 0.001f) << rate;
        EXPECT_NEAR (onsetFor (0.5f) - shortest, 0.25f, 0.001f) << rate;
    }
}

// Tone: the low half closes a low-pass (about 88 Hz at 0), the high half raises a high-pass
// (about 6.3 kHz at 1); the middle leaves both open.
TEST_F (ReverbFixture, ToneShapesTheTail)
{
    const float rate = 48000.0f;
    const auto tailLevel = [&] (float tone, double frequency)
    {
        prepare (rate);
        set (ids::reverbTone, tone);
        const auto out = render (reverb, sine (frequency, rate, (size_t) rate));
        return rms (out.left, (size_t) (0.5f * rate), (size_t) rate);
    };

    const double highOpen = tailLevel (0.5f, 5000.0);
    const double lowOpen = tailLevel (0.5f, 200.0);
    ASSERT_GT (highOpen, 1.0e-3);
    ASSERT_GT (lowOpen, 1.0e-3);
    EXPECT_LT (tailLevel (0.0f, 5000.0) / highOpen, 0.01);                  // closed low-pass removes the highs
    EXPECT_GT (tailLevel (0.0f, 50.0) / tailLevel (0.5f, 50.0), 0.5);       // but keeps the lows
    EXPECT_LT (tailLevel (1.0f, 200.0) / lowOpen, 0.01);                    // the raised high-pass removes the lows
    EXPECT_GT (tailLevel (1.0f, 12000.0) / tailLevel (0.5f, 12000.0), 0.5); // but keeps the highs
}

TEST_F (ReverbFixture, DryWetMix)
{
    const float rate = 44100.0f;
    struct Case
    {
        float mix;
        float dry;
        float wet;
    };
    const Case cases[] = { { 0.25f, 1.0f, 0.03125f }, { 0.5f, 1.0f, 0.125f }, { 0.75f, 0.5f, 0.28125f }, { 1.0f, 0.0f, 0.5f } };

    prepare (rate);
    const auto reference = render (reverb, impulse (20000)); // mix 1: dry 0, wet 0.5
    const double referenceWet = rms (reference.left, 1, reference.left.size());
    ASSERT_GT (referenceWet, 0.0);

    for (const auto& c : cases)
    {
        prepare (rate);
        set (ids::reverbDryWet, c.mix);
        const auto out = render (reverb, impulse (20000));
        EXPECT_FLOAT_EQ (out.left[0], c.dry) << c.mix;
        EXPECT_NEAR (rms (out.left, 1, out.left.size()) / referenceWet, c.wet / 0.5f, 1.0e-3) << c.mix;
    }
}

// Mix 0 passes the signal bit for bit, and no old tail returns when it is raised again.
TEST_F (ReverbFixture, MixZeroPassesUnchangedAndNoOldTailReturns)
{
    const float rate = 44100.0f;
    Noise noise;
    std::vector<float> input (4410);
    for (auto& x : input)
        x = noise.next();

    // The tail the same burst leaves when the mix stays up.
    prepare (rate);
    set (ids::reverbSize, 1.0f);
    render (reverb, input);
    const auto kept = render (reverb, std::vector<float> (input.size() + 20000, 0.0f));
    const double keptTail = rms (kept.left, input.size() + 5000, kept.left.size());
    ASSERT_GT (keptTail, 1.0e-3);

    prepare (rate);
    set (ids::reverbSize, 1.0f);
    render (reverb, input);

    set (ids::reverbDryWet, 0.0f);
    for (auto x : input)
    {
        float l = x, r = -x;
        const float inL = l, inR = r;
        reverb.processSample (l, r);
        ASSERT_EQ (std::memcmp (&l, &inL, sizeof (float)), 0);
        ASSERT_EQ (std::memcmp (&r, &inR, sizeof (float)), 0);
    }

    set (ids::reverbDryWet, 1.0f);
    const auto after = render (reverb, std::vector<float> (20000, 0.0f));
    // Only the pre-delay, damping and filter states are kept: a trace, not the old tail.
    EXPECT_LT (rms (after.left, 5000, after.left.size()), 0.05 * keptTail);
}

// A larger size keeps the tail longer.
TEST_F (ReverbFixture, SizeSetsTheDecay)
{
    set (ids::reverbSize, 0.0f);
    EXPECT_NEAR (reverb.getDecay(), 0.03f, 1.0e-4f);
    set (ids::reverbSize, 1.0f);
    EXPECT_NEAR (reverb.getDecay(), 1.0f, 1.0e-4f);

    const float rate = 44100.0f;
    double previousRatio = 0.0;
    for (float size : { 0.0f, 0.5f, 1.0f })
    {
        prepare (rate);
        set (ids::reverbSize, size);
        const auto out = render (reverb, impulse ((size_t) (1.5f * rate)));
        const double early = rms (out.left, 0, (size_t) (0.2f * rate));
        const double late = rms (out.left, (size_t) (1.0f * rate), (size_t) (1.5f * rate));
        const double ratio = late / early;
        EXPECT_GT (ratio, previousRatio) << size;
        previousRatio = ratio;
    }
}

// Stable at every usual rate, with the default tone, full size and full mix: the output stays
// finite and bounded under loud noise and dies away afterwards. Below about 40 kHz an unlimited
// tone low-pass would run away here.
TEST_F (ReverbFixture, StableAtEveryRate)
{
    for (float rate : { 22050.0f, 32000.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f })
    {
        prepare (rate);
        set (ids::reverbSize, 1.0f);
        Noise noise;
        std::vector<float> input ((size_t) (2.0f * rate), 0.0f);
        for (size_t i = 0; i < (size_t) (0.5f * rate); ++i)
            input[i] = noise.next();
        const auto out = render (reverb, input);

        EXPECT_TRUE (allFinite (out.left) && allFinite (out.right)) << rate;
        EXPECT_LT (peakAbs (out.left), 20.0f) << rate;
        EXPECT_LT (peakAbs (out.right), 20.0f) << rate;
        const double during = rms (out.left, (size_t) (0.25f * rate), (size_t) (0.5f * rate));
        const double after = rms (out.left, (size_t) (1.75f * rate), (size_t) (2.0f * rate));
        EXPECT_LT (after, during) << rate;
    }
}

// The tone cutoffs (up to 20010 Hz) stay below Nyquist at low rates and are untouched at 44.1 kHz
// and above.
TEST (ReverbAlgorithm, ToneCutoffKeptBelowNyquistOnlyWhereNeeded)
{
    for (float rate : { 44100.0f, 48000.0f, 96000.0f })
        EXPECT_EQ (ReverbAlgorithm::limitedCutoff (20010.0f, rate), 20010.0f) << rate;
    for (float rate : { 22050.0f, 32000.0f, 40000.0f })
        EXPECT_LT (ReverbAlgorithm::limitedCutoff (20010.0f, rate), 0.5f * rate) << rate;
}

// The per-block rate check rebuilds only on a real change; broken rates fall back to 44.1 kHz
// and extreme ones still build a working network.
TEST_F (ReverbFixture, NetworkFollowsTheRate)
{
    reverb.prepare (48000.0f);
    const auto* first = reverb.getAlgorithm();
    reverb.setSampleRate (48000.0f);
    EXPECT_EQ (reverb.getAlgorithm(), first);

    for (float rate : { 0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        reverb.setSampleRate (rate);
        EXPECT_EQ (reverb.getAlgorithm()->getSampleRate(), 44100.0f);
    }

    for (float rate : { 10.0f, 1000.0f, 2.0e6f })
    {
        reverb.setSampleRate (rate);
        set (ids::reverbDryWet, 1.0f);
        set (ids::reverbDelay, 1.0f);
        Noise noise;
        std::vector<float> input (20000);
        for (auto& x : input)
            x = noise.next();
        const auto out = render (reverb, input);
        EXPECT_TRUE (allFinite (out.left) && allFinite (out.right)) << rate;
    }
}
