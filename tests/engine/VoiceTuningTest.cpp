#include <gtest/gtest.h>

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

TEST (VoiceTuning, RandomizeScattersWithinTheSpreadAndLeavesPanAlone)
{
    KivRandom::seed (99u);
    for (const float spread : { 0.0f, 0.2f, 1.0f, 5.0f })
    {
        VoiceTuningList list;
        list.items[2].setPan (0.1f);
        randomizeVoiceTunings (list, spread);
        const float half = std::min (spread, 1.0f) * 0.5f;
        for (auto& set : list.items)
        {
            for (const float x : { (float) set.cutoff, (float) set.detune, (float) set.attack, (float) set.decay, (float) set.release })
            {
                EXPECT_GE (x, 0.5f - half - 1e-6f);
                EXPECT_LE (x, 0.5f + half + 1e-6f);
            }
            EXPECT_FLOAT_EQ (set.cutoffOffset, VoiceTuning::offsetFor (set.cutoff));
            EXPECT_FLOAT_EQ (set.attackFactor, VoiceTuning::offsetFor (set.attack) + 1.0f);
        }
        EXPECT_FLOAT_EQ (list.items[2].pan, 0.1f);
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
    EXPECT_EQ (&h.voices().getVoice (1).getTuning(), &h.voices().getVoice (7).getTuning());
    EXPECT_NE (&h.voices().getVoice (1).getTuning(), &h.voices().getVoice (2).getTuning());

    // Detune of set 0 at its top raises voice 0 by half a semitone.
    h.state().voiceTunings.items[0].setDetune (1.0f);
    h.engine->noteOn (1, 69, 1.0f);
    EXPECT_TRUE (h.state().voiceTunings.items[0].active.load());
    const auto left = h.renderLeft ((int) rate / 2);
    EXPECT_NEAR (1200.0 * std::log2 (AudioAnalysis::frequencyByZeroCrossings (left, rate, 2400) / 440.0), 50.0, 1.0);
    h.engine->noteOff (69);
    EXPECT_FALSE (h.state().voiceTunings.items[0].active.load());
}
