/*
 * Tests the per-voice tuning sets. Each set turns user values in 0..1 into offsets, factors and a
 * pair of pan gains, and set() limits any input, with NaN counted as the middle. The pan gains are
 * read as one atomic pair, so a reader never sees half of one write. randomizeVoiceTunings
 * scatters the values around 0.5 by a spread, drawing from the seeded KivRandom source. The engine
 * shares one set between voices six apart and applies the set's detune to the sound.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>

#include "engine/KivRandom.h"
#include "engine/VoiceTuningList.h"
#include "support/AudioAnalysis.h"
#include "support/EngineHarness.h"

TEST (VoiceTuning, DerivedValuesFollowTheUserValues)
{
    struct Case
    {
        float x, offset, factor;
    };
    // The offsets fit 4(x − 0.5)³, and each factor is 1 + offset. For example, x = 0.25 gives 4 ×
    // (−0.25)³ = −0.0625 and a factor of 0.9375.
    for (const auto& c : { Case{ 0.0f, -0.5f, 0.5f }, Case{ 0.25f, -0.0625f, 0.9375f }, Case{ 0.5f, 0.0f, 1.0f },
                           Case{ 0.75f, 0.0625f, 1.0625f }, Case{ 1.0f, 0.5f, 1.5f } })
    {
        VoiceTuning t;
        t.setCutoff (c.x);
        t.setDetune (c.x);
        t.setAttack (c.x);
        t.setDecay (c.x);
        t.setRelease (c.x);
        EXPECT_FLOAT_EQ (t.cutoffOffset, c.offset);
        EXPECT_FLOAT_EQ (t.detuneOffset, c.offset);
        EXPECT_FLOAT_EQ (t.attackFactor, c.factor);
        EXPECT_FLOAT_EQ (t.decayFactor, c.factor);
        EXPECT_FLOAT_EQ (t.releaseFactor, c.factor);
    }

    // Pan 0 gives all the gain to the left channel at 4/3, pan 1 gives it all to the right, and
    // 0.5 gives 1 on each side.
    VoiceTuning t;
    t.setPan (0.0f);
    EXPECT_FLOAT_EQ (t.leftGain, 1.3333334f);
    EXPECT_FLOAT_EQ (t.rightGain, 0.0f);
    t.setPan (0.5f);
    EXPECT_FLOAT_EQ (t.leftGain, 1.0f);
    EXPECT_FLOAT_EQ (t.rightGain, 1.0f);
    t.setPan (1.0f);
    EXPECT_FLOAT_EQ (t.leftGain, 0.0f);
    EXPECT_FLOAT_EQ (t.rightGain, 1.3333334f);
}

TEST (VoiceTuning, EveryFieldWritesItsValueAndDerivedValues)
{
    using F = VoiceTuning::Field;
    struct Case
    {
        F field;
        float written, stored;
        float derived; // offset or factor; for pan the left gain
        float rightGain;
    };
    // NaN and the infinities check that set() limits values it cannot compare in the usual way.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        { F::cutoff, 0.5f, 0.5f, 0.0f, 1.0f },
        { F::cutoff, 1.0f, 1.0f, 0.5f, 1.0f },
        { F::detune, 0.0f, 0.0f, -0.5f, 1.0f },
        { F::attack, 1.0f, 1.0f, 1.5f, 1.0f },
        { F::decay, 0.5f, 0.5f, 1.0f, 1.0f },
        { F::release, 0.0f, 0.0f, 0.5f, 1.0f },
        { F::pan, 0.0f, 0.0f, 1.3333334f, 0.0f },
        { F::pan, 0.5f, 0.5f, 1.0f, 1.0f },
        // From any caller, anything outside 0..1 is limited; NaN counts as the middle.
        { F::cutoff, 7.0f, 1.0f, 0.5f, 1.0f },
        { F::detune, -3.0f, 0.0f, -0.5f, 1.0f },
        { F::attack, inf, 1.0f, 1.5f, 1.0f },
        { F::decay, -inf, 0.0f, 0.5f, 1.0f },
        { F::release, nan, 0.5f, 1.0f, 1.0f },
        { F::pan, 2.0f, 1.0f, 0.0f, 1.3333334f },
        { F::pan, nan, 0.5f, 1.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        VoiceTuning t;
        // set() stores the limited value and updates only the derived value that belongs to this
        // field.
        t.set (c.field, c.written);
        const auto name = testing::Message() << "field " << (int) c.field << " written " << c.written;
        EXPECT_FLOAT_EQ (t.get (c.field), c.stored) << name;
        // Only the written field's own derived value is compared here.
        switch (c.field)
        {
            case F::cutoff: EXPECT_FLOAT_EQ (t.cutoffOffset, c.derived) << name; break;
            case F::detune: EXPECT_FLOAT_EQ (t.detuneOffset, c.derived) << name; break;
            case F::attack: EXPECT_FLOAT_EQ (t.attackFactor, c.derived) << name; break;
            case F::decay: EXPECT_FLOAT_EQ (t.decayFactor, c.derived) << name; break;
            case F::release: EXPECT_FLOAT_EQ (t.releaseFactor, c.derived) << name; break;
            case F::pan:
                EXPECT_FLOAT_EQ (t.leftGain(), c.derived) << name;
                EXPECT_FLOAT_EQ (t.rightGain(), c.rightGain) << name;
                break;
        }

        // Every other field keeps its neutral value.
        for (const auto other : VoiceTuning::allFields)
            if (other != c.field)
            {
                // A fresh set starts every field at the neutral 0.5.
                EXPECT_FLOAT_EQ (t.get (other), 0.5f) << name << " other " << (int) other;
            }
    }
}

// The writer switches pan between 0 and 1. Any single write gives a pair summing to 4/3 or 2. A
// torn pair such as (0, 0) or (4/3, 4/3) sums to 0 or 8/3 and falls outside the bounds checked
// below.
TEST (VoiceTuning, ReaderNeverSeesPanGainsFromTwoDifferentWrites)
{
    VoiceTuning t;
    std::atomic<bool> done{ false };
    std::thread writer ([&]
                        {
                            for (int i = 0; i < 200000; ++i)
                                t.setPan ((i & 1) != 0 ? 0.0f : 1.0f);
                            // The reader keeps sampling until this flag is set.
                            done = true; });

    int mismatches = 0;
    while (! done)
    {
        // Loads both gains in a single atomic read.
        const auto g = t.panGains.load();
        // Only the three pairs (1, 1), (4/3, 0) and (0, 4/3) are ever written.
        if (g.left + g.right < 1.3333f || g.left + g.right > 2.0001f)
            ++mismatches;
    }
    writer.join();
    EXPECT_EQ (mismatches, 0);
}

// The fixed seed makes each run draw the same values.
TEST (VoiceTuning, RandomizeScattersWithinTheSpreadAndLeavesPanAlone)
{
    KivRandom::seed (99u);
    for (const float spread : { 0.0f, 0.2f, 1.0f, 5.0f })
    {
        VoiceTuningList list;
        list.items[2].setPan (0.1f);
        randomizeVoiceTunings (list, spread);
        // A spread above 1 counts as 1, so spread 5 can use all of 0..1.
        const float half = std::min (spread, 1.0f) * 0.5f;
        for (auto& set : list.items)
        {
            // Pan is left out of the range check because randomizing does not touch it.
            for (const float x : { (float) set.cutoff, (float) set.detune, (float) set.attack, (float) set.decay, (float) set.release })
            {
                EXPECT_GE (x, 0.5f - half - 1e-6f);
                EXPECT_LE (x, 0.5f + half + 1e-6f);
            }
            // Randomizing must keep the derived values in step with the new user values.
            EXPECT_FLOAT_EQ (set.cutoffOffset, VoiceTuning::offsetFor (set.cutoff));
            EXPECT_FLOAT_EQ (set.attackFactor, VoiceTuning::offsetFor (set.attack) + 1.0f);
        }
        // The pan set before randomizing survives it.
        EXPECT_FLOAT_EQ (list.items[2].pan, 0.1f);
        // At spread 0 every value stays 0.5, so every detune offset is 0.
        if (spread == 0.0f)
        {
            for (auto& set : list.items)
                EXPECT_EQ ((float) set.detuneOffset, 0.0f);
        }
    }
}

TEST (VoiceTuning, VoicesShareSetsSixApartAndFollowTheirDeviations)
{
    const float rate = 48000.0f;
    EngineHarness h (rate);
    // Voices 1 and 7 share a set, while voices 1 and 2 do not.
    EXPECT_EQ (&h.voices().getVoice (1).getTuning(), &h.voices().getVoice (7).getTuning());
    EXPECT_NE (&h.voices().getVoice (1).getTuning(), &h.voices().getVoice (2).getTuning());

    // Detune of set 0 at its top raises voice 0 by half a semitone.
    h.state().voiceTunings.items[0].setDetune (1.0f);
    // Detune 1.0 gives an offset of 0.5, which the comparison below treats as 50 cents.
    h.engine->noteOn (1, 69, 1.0f);
    // The set counts as active while a voice using it holds a note, and stops counting as active
    // after noteOff.
    EXPECT_TRUE (h.state().voiceTunings.items[0].active.load());
    const auto left = h.renderLeft ((int) rate / 2);
    // 1200 × log2 of the frequency ratio gives the deviation from 440 Hz in cents.
    EXPECT_NEAR (1200.0 * std::log2 (AudioAnalysis::frequencyByZeroCrossings (left, rate, 2400) / 440.0), 50.0, 1.0);
    h.engine->noteOff (69);
    EXPECT_FALSE (h.state().voiceTunings.items[0].active.load());
}

TEST (VoiceTuning, RandomizeFollowsTheSeededSourceAndCoversTheRangeAtFullSpread)
{
    // Each call reseeds first, so two calls with the same seed get the same draws.
    const auto draw = [] (std::uint32_t seed, float spread)
    {
        KivRandom::seed (seed);
        VoiceTuningList list;
        randomizeVoiceTunings (list, spread);
        std::vector<float> values;
        for (auto& set : list.items)
            for (const auto field : VoiceTuning::allFields)
                values.push_back (set.get (field));
        return values;
    };

    EXPECT_EQ (draw (7u, 1.0f), draw (7u, 1.0f)) << "the same seed gives the same sets";
    EXPECT_NE (draw (7u, 1.0f), draw (8u, 1.0f));

    const auto full = draw (7u, 1.0f);
    float lowest = 1.0f, highest = 0.0f;
    // The values come six per set, with pan sixth, so i % 6 == 5 skips pan.
    for (size_t i = 0; i < full.size(); ++i)
        if (i % 6 != 5) // pan
        {
            lowest = std::min (lowest, full[i]);
            highest = std::max (highest, full[i]);
        }
    // At full spread, the draws must reach below 0.25 and above 0.75.
    EXPECT_LT (lowest, 0.25f);
    EXPECT_GT (highest, 0.75f);
}
