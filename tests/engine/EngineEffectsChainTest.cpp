#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/Arpeggiator.h"
#include "engine/Chorus.h"
#include "engine/DelayEngine.h"
#include "engine/Lfo.h"
#include "engine/ReverbEngine.h"
#include "processor/ParameterIds.h"
#include "tests/support/EngineHarness.h"

namespace ids = ParameterIds;

namespace
{
double rmsOf (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / (double) (to - from));
}
} // namespace

// The chorus switches reach the chain: off, a centred voice comes out identical on both sides; on,
// the two sides differ (their lines sweep in opposite phase).
TEST (EngineEffectsChain, ChorusSwitchesWidenTheVoiceSum)
{
    EngineHarness rig (48000.0f);
    rig.engine->noteOn (1, 57, 1.0f);
    auto [left, right] = rig.render (24000);
    EXPECT_EQ (std::memcmp (left.data(), right.data(), left.size() * sizeof (float)), 0);

    for (const auto& id : { ids::chorus1enable, ids::chorus2enable })
    {
        rig.set (ids::chorus1enable, 0.0f);
        rig.set (ids::chorus2enable, 0.0f);
        rig.set (id, 1.0f);
        auto [l, r] = rig.render (48000);
        double difference = 0.0;
        for (size_t i = 24000; i < l.size(); ++i)
            difference += std::abs (l[i] - r[i]);
        EXPECT_GT (difference / 24000.0, 0.01) << id;
        // The wet signal is added on top of the dry one, which it never replaces.
        const double level = rmsOf (l, 24000, l.size()) / rmsOf (left, 12000, left.size());
        EXPECT_GT (level, 0.9) << id;
        EXPECT_LT (level, 2.5) << id;
    }
}

// A note-on while a voice sounds restarts the LFO phase ("NOTE TRIG") but keeps its fade; a note-on
// after every voice fell silent restarts the delay too.
TEST (EngineEffectsChain, NoteOnsRestartTheLfo)
{
    EngineHarness rig (48000.0f);
    rig.set (ids::lfotriggermode, 1.0f); // "NOTE TRIG"
    rig.set (ids::lfodelaytime, 0.2f);
    rig.set (ids::lforate, 0.3f);
    rig.engine->noteOn (1, 60, 1.0f);
    rig.render (96000);
    auto& lfo = rig.engine->getLfo();
    ASSERT_NEAR (lfo.getFade(), 1.0f, 1.0e-3f);

    rig.engine->noteOn (1, 64, 1.0f);
    rig.render (1);
    EXPECT_NEAR (rig.state().lfoTriangle, 0.0f, 1.0e-3f);
    EXPECT_NEAR (lfo.getFade(), 1.0f, 1.0e-3f);

    rig.engine->noteOff (60);
    rig.engine->noteOff (64);
    rig.render (48000);
    ASSERT_FALSE (rig.engine->isAnyVoiceActive());
    rig.engine->noteOn (1, 60, 1.0f);
    rig.render (1);
    EXPECT_LT (lfo.getFade(), 1.0e-6f);
}

// Rate changes reach the LFO and arpeggiator at the next sample, and sample-rate changes re-tune
// the chorus, LFO and arpeggiator.
TEST (EngineEffectsChain, RateChangesAndSampleRateChanges)
{
    EngineHarness rig (44100.0f);
    rig.set (ids::lfotriggermode, 0.5f); // "FREE"
    rig.set (ids::lforate, 0.5f);
    rig.render (1);
    EXPECT_NEAR (rig.engine->getLfo().getRate(), 3.089, 0.001);
    rig.set (ids::lfotriggermode, 0.0f); // "SYNC": "2/1T" at 120 bpm
    rig.render (1);
    EXPECT_NEAR (rig.engine->getLfo().getRate(), 8.0 * 0.046875, 1.0e-6);
    rig.set (ids::arpsyncenabled, 0.0f);
    rig.set (ids::arprate, 0.5f);
    rig.render (1);
    EXPECT_NEAR (rig.engine->getArpeggiator().getClock().getIncrement(), 5.3895 / 44100.0, 1.0e-7);

    EXPECT_EQ (rig.engine->getChorus().getLineLength (Chorus::lineILeft), 572);
    rig.engine->setSampleRate (96000.0f);
    EXPECT_EQ (rig.engine->getChorus().getLineLength (Chorus::lineILeft), 1248);
    EXPECT_NEAR (rig.engine->getArpeggiator().getClock().getIncrement(), 5.3895 / 96000.0, 1.0e-7);
    EXPECT_NEAR (rig.engine->getLfo().getIncrement(), rig.engine->getLfo().getRate() * 255.0 / 96000.0, 1.0e-12);
}

// Delay and reverb come last: the level meter reads the signal before them, and their tails ring
// on after the voice has stopped.
TEST (EngineEffectsChain, DelayAndReverbEndTheChain)
{
    EngineHarness rig (48000.0f);
    DelayEngine delay (rig.params);
    ReverbEngine reverb (rig.params);
    delay.prepare (48000.0f);
    reverb.prepare (48000.0f);
    delay.parameterChanged (ids::delayDryWet, 0.5f);
    delay.parameterChanged (ids::delayTime, 0.3f);
    delay.parameterChanged (ids::delayFeedback, 0.5f);
    reverb.parameterChanged (ids::reverbDryWet, 0.5f);
    reverb.parameterChanged (ids::reverbSize, 0.8f);
    rig.engine->attachOutputEffects (&delay, &reverb);

    rig.engine->noteOn (1, 60, 1.0f);
    rig.render (4800);
    rig.engine->noteOff (60);
    rig.render (4800);
    ASSERT_FALSE (rig.engine->isAnyVoiceActive());

    auto [left, right] = rig.render (48000);
    EXPECT_GT (rmsOf (left, 24000, 48000), 1.0e-3);
    EXPECT_TRUE (std::all_of (left.begin(), left.end(), [] (float x)
                              { return std::isfinite (x); }));
    EXPECT_LT (rig.engine->peakLeft.load(), 0.05f); // the meter does not see the tails
    rig.engine->attachOutputEffects (nullptr, nullptr);
}
