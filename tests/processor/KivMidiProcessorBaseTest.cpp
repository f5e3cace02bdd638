/*
 * Tests how KivMidiProcessorBase hands parameter changes from a producing thread to the thread
 * that applies them, and how it walks the events of a MIDI block. A Recorder listens on three
 * parameters, so each test can check the order, value and thread of every change that reaches the
 * trees. Changes queued with the last argument true wait in a fixed ring until timerCallback or
 * applyPendingChanges drains it; with false they apply at once. When the ring overflows, the
 * latest value of each parameter must still arrive.
 */
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "processor/KivMidiProcessorBase.h"
#include "processor/ParameterIds.h"
#include "processor/Params.h"

namespace ids = ParameterIds;

namespace
{
/** Records every change the trees report, with the thread it arrived on. */
struct Recorder : juce::AudioProcessorValueTreeState::Listener
{
    // The tree calls this synchronously on whichever thread sets the value, so the stored thread
    // id shows where the change was applied.
    void parameterChanged (const juce::String& id, float value) override
    {
        changes.push_back ({ id, value });
        threads.push_back (std::this_thread::get_id());
    }

    std::vector<std::pair<juce::String, float>> changes;
    std::vector<std::thread::id> threads;
};
} // namespace

class HandOverQueue : public testing::Test
{
protected:
    void SetUp() override
    {
        // Each id is registered on the tree that treeFor returns for it, which is the tree that
        // will report its changes.
        for (auto* id : { &ids::pitchwheel, &ids::volume, &ids::filtercutoff })
            params.treeFor (*id).addParameterListener (*id, &recorder);
    }

    // TearDown runs before the members are destroyed, so the trees stop calling recorder before it
    // goes away.
    void TearDown() override { params.removeListenerFromAllParameters (&recorder); }

    AudioProcessorDummy owner;
    Params params{ owner };
    // queue takes params in its constructor, so params must be declared above it to be built
    // first.
    KivMidiProcessorBase queue{ params };
    Recorder recorder;
};

TEST_F (HandOverQueue, AppliesABurstInOrderInOneCallback)
{
    // The values run from 1/200 up to 1, so a final parameter value of 1.0 shows the newest change
    // was applied last.
    for (int i = 0; i < 200; ++i)
        queue.queueParameterChange (ids::pitchwheel, (float) (i + 1) / 200.0f, true);

    EXPECT_TRUE (recorder.changes.empty()); // nothing reaches the parameter before the timer runs

    queue.timerCallback();

    ASSERT_EQ (recorder.changes.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_FLOAT_EQ (recorder.changes[(size_t) i].second, (float) (i + 1) / 200.0f);
    EXPECT_FLOAT_EQ (params.getParameterValue (ids::pitchwheel), 1.0f);

    queue.timerCallback(); // an empty queue does nothing
    EXPECT_EQ (recorder.changes.size(), 200u);
}

TEST_F (HandOverQueue, OfflineChangesApplyAtOnceOnTheCallingThread)
{
    queue.queueParameterChange (ids::volume, 0.25f, false);
    ASSERT_EQ (recorder.changes.size(), 1u);
    EXPECT_EQ (recorder.changes[0].first, "volume");
    EXPECT_EQ (recorder.threads[0], std::this_thread::get_id());
    EXPECT_FLOAT_EQ (params.getParameterValue (ids::volume), 0.25f);
}

TEST_F (HandOverQueue, DropsChangesForUnknownParameters)
{
    // An unknown id is dropped on both the queued path and the immediate path, so only the volume
    // change reaches the recorder.
    queue.queueParameterChange ("nosuchparameter", 0.5f, true);
    queue.queueParameterChange ("nosuchparameter", 0.5f, false);
    queue.queueParameterChange (ids::volume, 0.75f, true);
    queue.timerCallback();
    ASSERT_EQ (recorder.changes.size(), 1u);
    EXPECT_EQ (recorder.changes[0].first, "volume");
}

TEST_F (HandOverQueue, ConcurrentProducerAndConsumerLoseAndDuplicateNothing)
{
    constexpr int numChanges = 6000;
    std::atomic<bool> done{ false };

    // The ids alternate and the values climb as i/6000, so one pass over the recorder checks
    // order, loss and duplication together.
    std::thread producer ([&]
                          {
        for (int i = 1; i <= numChanges; ++i)
        {
            queue.queueParameterChange (i % 2 == 0 ? ids::volume : ids::filtercutoff, (float) i / numChanges, true);
            if (i % 64 == 0)
                std::this_thread::yield();
        }
        done = true; });

    // The test thread is the consumer and drains while the producer runs. The drain after join
    // collects whatever was queued after the last pass.
    while (! done)
        queue.applyPendingChanges();
    producer.join();
    queue.applyPendingChanges();

    ASSERT_EQ (recorder.changes.size(), (size_t) numChanges);
    for (int i = 1; i <= numChanges; ++i)
    {
        const auto& change = recorder.changes[(size_t) i - 1];
        EXPECT_EQ (change.first, i % 2 == 0 ? "volume" : "filtercutoff");
        EXPECT_FLOAT_EQ (change.second, (float) i / numChanges);
    }
}

TEST_F (HandOverQueue, AStalledConsumerStillGetsEveryFinalValue)
{
    // Queuing 1000 more changes than the ring holds, with no drain in between, forces the overflow
    // path.
    const int numChanges = KivMidiProcessorBase::ringCapacity + 1000;
    for (int i = 1; i <= numChanges; ++i)
        queue.queueParameterChange (i % 2 == 0 ? ids::volume : ids::filtercutoff, (float) i / numChanges, true);

    queue.applyPendingChanges();

    // The ring's changes in order, then the latest of each parameter that overflowed.
    ASSERT_GE (recorder.changes.size(), (size_t) KivMidiProcessorBase::ringCapacity);
    for (int i = 1; i <= KivMidiProcessorBase::ringCapacity; ++i)
        ASSERT_FLOAT_EQ (recorder.changes[(size_t) i - 1].second, (float) i / numChanges);
    // Even i go to volume and odd i to filtercutoff. If numChanges is odd, volume ends at
    // (numChanges - 1) / numChanges and filtercutoff ends at numChanges / numChanges = 1.
    EXPECT_FLOAT_EQ (params.getParameterValue (ids::volume), (float) (numChanges - (numChanges % 2)) / numChanges);
    EXPECT_FLOAT_EQ (params.getParameterValue (ids::filtercutoff), (float) (numChanges - 1 + (numChanges % 2)) / numChanges);

    // Once the kept values are applied the ring is used again, in order.
    recorder.changes.clear();
    // After the kept values are flushed, new changes must pass through the ring again and arrive
    // in order.
    queue.queueParameterChange (ids::volume, 0.1f, true);
    queue.queueParameterChange (ids::volume, 0.2f, true);
    queue.applyPendingChanges();
    ASSERT_EQ (recorder.changes.size(), 2u);
    EXPECT_FLOAT_EQ (recorder.changes[1].second, 0.2f);
}

TEST_F (HandOverQueue, CursorWalksEventsInBufferOrder)
{
    juce::MidiBuffer buffer;
    buffer.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 10);
    buffer.addEvent (juce::MidiMessage::noteOn (1, 62, 0.5f), 10);
    buffer.addEvent (juce::MidiMessage::noteOff (1, 60), 3);
    const juce::uint8 sysex[] = { 0xf0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0xf7 };
    buffer.addEvent (sysex, (int) sizeof (sysex), 20);

    // The note-off added last at position 3 still comes first, and the two events at position 10
    // keep the order they were added in. For the sysex, data[1] is the byte after 0xf0, which is
    // 1.
    queue.beginBlock (buffer);
    std::vector<std::pair<int, int>> seen; // position, first data byte
    while (queue.isEventPending())
    {
        const int position = queue.getEventPosition();
        const auto event = queue.takeEvent();
        seen.push_back ({ position, event.numBytes > 1 ? event.data[1] : -1 });
    }
    const std::vector<std::pair<int, int>> expected{ { 3, 60 }, { 10, 60 }, { 10, 62 }, { 20, 1 } };
    EXPECT_EQ (seen, expected);

    // A new empty block must leave nothing pending, so no cursor state carries over from the
    // previous block.
    queue.beginBlock (juce::MidiBuffer());
    EXPECT_FALSE (queue.isEventPending());
}
