#include <gtest/gtest.h>

#include "support/AudioAnalysis.h"
#include "support/EngineHarness.h"

namespace
{
/** Four voices in use, short release; a few milliseconds between events so "silent" is real. */
struct VoiceAllocation : ::testing::Test
{
    EngineHarness h{ 48000.0f };

    VoiceAllocation()
    {
        h.set ("maxpoly", 3.0f);
        h.voices().resetIfRequested();
    }

    void wait (int ms = 10) { h.render (48 * ms); }

    /** Index of the voice playing a held note, or -1. */
    int voiceOf (int note)
    {
        for (int i = 0; i < VoiceManager::numVoices; ++i)
            if (h.voices().getVoice (i).gate && h.voices().getVoice (i).getNote() == note)
                return i;
        return -1;
    }
};
} // namespace

TEST_F (VoiceAllocation, FreeVoicesFirstThenOldestReleasedThenOldestHeld)
{
    for (int note : { 60, 62, 64, 65 })
    {
        h.engine->noteOn (1, note, 1.0f);
        wait (1);
    }
    EXPECT_EQ (voiceOf (60), 0);
    EXPECT_EQ (voiceOf (62), 1);
    EXPECT_EQ (voiceOf (64), 2);
    EXPECT_EQ (voiceOf (65), 3);

    // All four held: the oldest held (60 on voice 0) is stolen.
    h.engine->noteOn (1, 67, 1.0f);
    EXPECT_EQ (voiceOf (67), 0);
    EXPECT_EQ (voiceOf (60), -1);

    // Release 64 then 62 without letting them fall silent: the one released longest ago in start
    // order (62's voice started before 64's) is taken before any held voice.
    h.engine->noteOff (64);
    h.engine->noteOff (62);
    h.engine->noteOn (1, 69, 1.0f);
    EXPECT_EQ (voiceOf (69), 1);
    h.engine->noteOn (1, 71, 1.0f);
    EXPECT_EQ (voiceOf (71), 2);

    // Re-striking a sounding note re-uses its voice.
    h.engine->noteOn (1, 71, 0.5f);
    EXPECT_EQ (voiceOf (71), 2);

    // A voice that has fallen silent is free and preferred by index.
    h.engine->noteOff (67);
    wait();
    h.engine->noteOn (1, 72, 1.0f);
    EXPECT_EQ (voiceOf (72), 0);
}

TEST_F (VoiceAllocation, RoundRobinHandsOutVoicesInTurn)
{
    h.set ("voicemode", 1.0f);
    std::vector<int> order;
    for (int note = 60; note < 66; ++note)
    {
        h.engine->noteOn (1, note, 1.0f);
        order.push_back (voiceOf (note));
        h.engine->noteOff (note);
        wait (1);
    }
    EXPECT_EQ (order, (std::vector<int>{ 1, 2, 3, 0, 1, 2 }));
}

TEST_F (VoiceAllocation, ActiveListNeverGrowsWithStaccatoNotes)
{
    // Regression: a free voice that was still listed used to be listed again for every note.
    for (int i = 0; i < 10000; ++i)
    {
        h.engine->noteOn (1, 60 + i % 5, 1.0f);
        h.render (4);
        h.engine->noteOff (60 + i % 5);
        h.render (i % 3 == 0 ? 200 : 4);
        ASSERT_LE (h.voices().getNumActiveVoices(), VoiceManager::numVoices);
    }
    h.set ("voicemode", 1.0f);
    for (int i = 0; i < 1000; ++i)
    {
        h.engine->noteOn (1, 60, 1.0f);
        h.engine->noteOff (60);
    }
    EXPECT_LE (h.voices().getNumActiveVoices(), VoiceManager::numVoices);
}

TEST_F (VoiceAllocation, MonoNoteStackStaysBoundedAndReturnsToHeldNotes)
{
    h.set ("maxpoly", 0.0f);
    h.voices().resetIfRequested();
    ASSERT_TRUE (h.voices().isMonoMode());

    for (int i = 0; i < 1000; ++i)
        h.engine->noteOn (1, 40 + i % 40, 1.0f);
    EXPECT_EQ (h.voices().getNoteStackSize(), VoiceManager::noteStackCapacity);

    h.set ("panic", 1.0f);
    h.voices().resetIfRequested();
    EXPECT_EQ (h.voices().getNoteStackSize(), 0);

    // The same key twice needs two releases.
    auto& voice = h.voices().getVoice (0);
    h.engine->noteOn (1, 60, 1.0f);
    h.engine->noteOn (1, 64, 1.0f);
    h.engine->noteOn (1, 60, 1.0f);
    h.engine->noteOff (60);
    EXPECT_EQ (voice.getNote(), 64);
    h.engine->noteOff (64);
    EXPECT_EQ (voice.getNote(), 60);
    EXPECT_TRUE (voice.gate);
    h.engine->noteOff (60);
    EXPECT_FALSE (voice.gate);
}

TEST_F (VoiceAllocation, ResetReleasesRatherThanCuts)
{
    h.set ("vcamode", 1.0f);
    h.set ("adsrrelease", 0.4f); // about 0.15 s
    h.engine->noteOn (1, 60, 1.0f);
    h.engine->noteOn (1, 64, 1.0f);
    wait (50);
    const double held = AudioAnalysis::rms (h.renderLeft (4800));

    h.set ("panic", 1.0f); // raised here, carried out by the next sample
    EXPECT_TRUE (h.voices().isResetRequested());
    const auto tail = h.renderLeft (48000);
    EXPECT_FALSE (h.voices().isResetRequested());
    EXPECT_FALSE (h.voices().getVoice (0).gate);
    EXPECT_FALSE (h.voices().getVoice (1).gate);

    // The first 20 ms still sound near the held level, then the release fades them out.
    const double early = AudioAnalysis::rms (tail, 0, 960);
    const double late = AudioAnalysis::rms (tail, 40000, 48000);
    EXPECT_GT (early, 0.7 * held);
    EXPECT_LT (late, 0.1 * early);
}

TEST_F (VoiceAllocation, SustainPedalHoldsReleasedNotesUntilLifted)
{
    h.engine->noteOn (1, 60, 1.0f);
    wait (1);
    h.voices().setSustain (true);
    h.engine->noteOff (60);
    wait (20);
    auto& voice = h.voices().getVoice (0);
    EXPECT_FALSE (voice.gate);
    EXPECT_FALSE (voice.isSilent());
    h.voices().setSustain (false);
    wait (20);
    EXPECT_TRUE (voice.isSilent());
}

TEST_F (VoiceAllocation, PressureReachesTheRightVoices)
{
    h.engine->noteOn (2, 60, 1.0f);
    h.engine->noteOn (3, 64, 1.0f);
    h.voices().setChannelPressure (2, 0.7f);
    EXPECT_FLOAT_EQ (h.voices().getVoice (voiceOf (60)).getPressure(), 0.7f);
    EXPECT_FLOAT_EQ (h.voices().getVoice (voiceOf (64)).getPressure(), 0.0f);
    h.voices().setNotePressure (64, 0.4f);
    EXPECT_FLOAT_EQ (h.voices().getVoice (voiceOf (64)).getPressure(), 0.4f);
    EXPECT_FLOAT_EQ (h.voices().getVoice (voiceOf (60)).getPressure(), 0.7f);
}

TEST_F (VoiceAllocation, VoiceCountFollowsPortamentoAndRequestsAResetOnlyWhenItChanges)
{
    EXPECT_EQ (h.voices().getVoicesInUse(), 4);
    h.set ("portamentomode", 0.5f); // ON, poly off: mono
    EXPECT_EQ (h.voices().getVoicesInUse(), 1);
    EXPECT_TRUE (h.voices().isResetRequested());
    h.voices().resetIfRequested();
    h.set ("portamentopoly", 1.0f);
    EXPECT_EQ (h.voices().getVoicesInUse(), 4);
    EXPECT_TRUE (h.voices().isResetRequested());
    h.voices().resetIfRequested();
    h.set ("maxpoly", 3.0f);
    EXPECT_FALSE (h.voices().isResetRequested());
    h.set ("maxpoly", 11.0f);
    EXPECT_EQ (h.voices().getVoicesInUse(), 12);
}

TEST_F (VoiceAllocation, ArpeggiatorOnStartsNoVoiceFromANoteOn)
{
    h.set ("arpenabled", 1.0f);
    h.voices().resetIfRequested();
    h.engine->noteOn (1, 60, 1.0f);
    EXPECT_EQ (voiceOf (60), -1);
}
