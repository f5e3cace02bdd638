/*
 * Checks that Dir60Link sends the current values of MIDI-mapped parameters as controller messages
 * to a matching output device, on a one-thread pool. The fake ports keep their own millisecond
 * clock, which moves only through the wait callback given to the link, so send and close times are
 * exact numbers. Each test sets devices, map and values first, then calls request and waits in
 * finishJobs before reading what the ports recorded.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "processor/AudioProcessorDummy.h"
#include "processor/Dir60Link.h"
#include "processor/ParameterIds.h"
#include "processor/Params.h"
#include "support/FakeMidiOutputPorts.h"

namespace
{
juce::MidiDeviceInfo device (const juce::String& name, const juce::String& id) { return { name, id }; }

struct Dir60LinkTest : public ::testing::Test
{
    AudioProcessorDummy owner;
    Params params{ owner };
    FakeMidiOutputPorts ports;
    juce::ThreadPool pool{ 1 };
    // The wait callback advances the fake clock instead of sleeping, so the link's pauses cost no
    // real time.
    Dir60Link link{ pool, ports, params, params.midiMap, [this] (int ms)
                    { ports.advance (ms); } };

    void setNormalised (const juce::String& id, float value) { params.getParameter (id)->setValueNotifyingHost (value); }

    void finishJobs()
    {
        // Polls for up to about a second (500 times 2 ms) until the pool is idle and no send is
        // pending; the assert then fails a send that never ended.
        for (int i = 0; i < 500 && (pool.getNumJobs() > 0 || link.isSendWaiting()); ++i)
            juce::Thread::sleep (2);
        ASSERT_EQ (pool.getNumJobs(), 0);
    }

    // A three-byte control-change message on channel 1, the form every expected send is compared
    // with.
    static std::vector<juce::uint8> cc (int controller, int value) { return { 0xb0, (juce::uint8) controller, (juce::uint8) value }; }
};
} // namespace

// The map is filled in the order 74, 7, 0, 20, yet the sends come out sorted by controller number.
TEST_F (Dir60LinkTest, SendsEveryMappedValueInControllerOrderOneMillisecondApart)
{
    ports.devices = { device ("Midi Through", "through"), device ("DIR-60 MIDI 1", "dir-a"), device ("DIR-60 MIDI 2", "dir-b") };
    params.midiMap.setParameterId (74, ParameterIds::filtercutoff);
    params.midiMap.setParameterId (7, ParameterIds::volume);
    params.midiMap.setParameterId (0, ParameterIds::filterresonance);
    params.midiMap.setParameterId (20, ParameterIds::adsrattack);
    // Normalised values scale to 0..127 and round to nearest: 1.0 gives 127, 0.5 gives 63.5 and so
    // 64, 0.25 gives 31.75 and so 32.
    setNormalised (ParameterIds::filtercutoff, 1.0f);
    setNormalised (ParameterIds::volume, 0.5f);
    setNormalised (ParameterIds::filterresonance, 0.0f);
    setNormalised (ParameterIds::adsrattack, 0.25f);

    link.request();
    finishJobs();

    const auto sent = ports.sentMessages();
    ASSERT_EQ (sent.size(), 4u);
    EXPECT_EQ (sent[0].bytes, cc (0, 0));
    EXPECT_EQ (sent[1].bytes, cc (7, 64));
    EXPECT_EQ (sent[2].bytes, cc (20, 32));
    EXPECT_EQ (sent[3].bytes, cc (74, 127));

    for (size_t i = 0; i < sent.size(); ++i)
    {
        EXPECT_EQ (sent[i].device, "dir-a"); // only the first matching device
        // One millisecond of wait comes before each message, so the four land at 1, 2, 3 and 4 ms.
        EXPECT_EQ (sent[i].atMs, (int) i + 1);
    }

    EXPECT_EQ (ports.opened, juce::StringArray ({ "dir-a" }));
    ASSERT_EQ (ports.closedAtMs.size(), 1u);
    // The last message at 4 ms plus a final 4 ms wait before the port closes.
    EXPECT_EQ (ports.closedAtMs[0], 4 + 4);
}

TEST_F (Dir60LinkTest, AValueThatIsNoNumberSendsZero)
{
    ports.devices = { device ("DIR-60", "dir") };
    params.midiMap.setParameterId (3, ParameterIds::volume);
    setNormalised (ParameterIds::volume, std::numeric_limits<float>::quiet_NaN());

    link.request();
    finishJobs();

    const auto sent = ports.sentMessages();
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].bytes, cc (3, 0));
}

// Matching is case-sensitive but not whole-name: "Dir-60" and the lower-case name are skipped,
// while "My DIR-60" matches.
TEST_F (Dir60LinkTest, OnlyTheExactNameMatchesAndAFailedOpenStillWaitsBeforeEnding)
{
    ports.devices = { device ("dir-60 lower case", "lower"), device ("Dir-60", "mixed") };
    params.midiMap.setParameterId (1, ParameterIds::volume);
    link.request();
    finishJobs();
    EXPECT_TRUE (ports.opened.isEmpty());

    ports.devices.add (device ("My DIR-60", "broken"));
    ports.failingIdentifiers.add ("broken");
    link.request();
    finishJobs();
    // The failing device is still tried, but nothing reaches it.
    EXPECT_EQ (ports.opened, juce::StringArray ({ "broken" }));
    EXPECT_TRUE (ports.sentMessages().empty());
}

TEST_F (Dir60LinkTest, AnEmptyMapOpensSendsNothingAndClosesAfterTheFinalWait)
{
    ports.devices = { device ("DIR-60", "dir") };
    link.request();
    finishJobs();

    EXPECT_TRUE (ports.sentMessages().empty());
    EXPECT_EQ (ports.closed, juce::StringArray ({ "dir" }));
    ASSERT_EQ (ports.closedAtMs.size(), 1u);
    // With nothing to send, only the final 4 ms wait runs before the close.
    EXPECT_EQ (ports.closedAtMs[0], 4);
}

TEST_F (Dir60LinkTest, TheMapIsTakenWhenRequestedNotWhenSent)
{
    ports.devices = { device ("DIR-60", "dir") };
    params.midiMap.setParameterId (10, ParameterIds::volume);

    // Hold the pool so the send waits while the map changes.
    juce::WaitableEvent release;
    // This job occupies the single pool thread, so the link's send cannot start until release is
    // signalled.
    pool.addJob ([&release]
                 { release.wait (2000); });
    link.request();
    // Cleared after request but before the send runs; controller 10 still arrives, so the map was
    // copied at request time.
    params.midiMap.clear();
    release.signal();
    finishJobs();

    const auto sent = ports.sentMessages();
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].bytes[1], 10);
}

TEST_F (Dir60LinkTest, ABurstOfRequestsQueuesOneSendBehindTheRunningOne)
{
    ports.devices = { device ("DIR-60", "dir") };
    params.midiMap.setParameterId (5, ParameterIds::volume);

    juce::WaitableEvent release;
    pool.addJob ([&release]
                 { release.wait (2000); });
    for (int i = 0; i < 1000; ++i)
        link.request();
    // The blocking job plus at most one queued send, however many requests arrive.
    EXPECT_LE (pool.getNumJobs(), 2);
    release.signal();
    finishJobs();

    EXPECT_EQ (ports.sentMessages().size(), 1u);
    // One device listing shows that a single send ran for the whole burst.
    EXPECT_EQ (ports.listingCount(), 1);
}

TEST_F (Dir60LinkTest, AudioThreadRequestsTouchNoDeviceUntilTheMessageThreadQueuesThem)
{
    ports.devices = { device ("DIR-60", "dir") };
    params.midiMap.setParameterId (5, ParameterIds::volume);

    for (int i = 0; i < 100; ++i)
        link.requestFromAudioThread();
    // Audio-thread requests alone neither queue a job nor list devices.
    EXPECT_EQ (pool.getNumJobs(), 0);
    EXPECT_EQ (ports.listingCount(), 0);

    // The message thread's timer queues the send; on a loaded machine it may take a while to run.
    const auto end = juce::Time::getMillisecondCounter() + 5000;
    // Pumps the message loop 20 ms at a time for up to 5 s until the send is queued or has begun.
    while (pool.getNumJobs() == 0 && ports.listingCount() == 0 && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    finishJobs();
    EXPECT_EQ (ports.listingCount(), 1);
    EXPECT_EQ (ports.sentMessages().size(), 1u);
}

// Closing the plug-in in the middle of a long send: the send stops at its next message and the
// link is gone only after it has ended, so nothing touches the link, the ports or the parameters
// afterwards (the sanitizer build would report it).
TEST (Dir60LinkShutdown, ARunningSendEndsBeforeTheLinkIsGone)
{
    AudioProcessorDummy owner;
    Params params{ owner };
    FakeMidiOutputPorts ports;
    ports.devices = { juce::MidiDeviceInfo ("DIR-60", "dir") };
    // Mapping every controller makes the send as long as it can be.
    for (int controller = 0; controller < KivMidiMap::numControllers; ++controller)
        params.midiMap.setParameterId (controller, ParameterIds::volume);

    std::atomic<int> waits{ 0 };
    juce::WaitableEvent sending;
    juce::ThreadPool pool{ 1 };
    {
        // 128 messages 50 ms apart would take longer than any fixed time a destructor might wait.
        Dir60Link link{ pool, ports, params, params.midiMap, [&] (int ms)
                        {
                            ++waits;
                            sending.signal();
                            // Each 1 ms wait becomes 50 ms of real sleep, so the send is still
                            // running when the link goes out of scope.
                            juce::Thread::sleep (ms * 50);
                        } };
        link.request();
        // Confirms the send has started before the link is destroyed.
        ASSERT_TRUE (sending.wait (5000));
    }
    const int waitsAtDestruction = waits.load();
    const auto sentAtDestruction = ports.sentMessages().size();
    // If the send were still running, waits or sends would grow during this pause.
    juce::Thread::sleep (200);

    EXPECT_EQ (waits.load(), waitsAtDestruction);
    EXPECT_EQ (ports.sentMessages().size(), sentAtDestruction);
    // Fewer messages than controllers shows that the send was cut short rather than waited out.
    EXPECT_LT (sentAtDestruction, (size_t) KivMidiMap::numControllers);
    EXPECT_EQ (pool.getNumJobs(), 0);
}
