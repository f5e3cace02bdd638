#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "KivCoreTestSupport.h"
#include "engine/Arpeggiator.h"
#include "engine/Lfo.h"
#include "engine/SynthEngine.h"
#include "engine/VoiceManager.h"
#include "processor/ParameterIds.h"

using namespace KivCoreTestSupport;
using juce::MidiMessage;
namespace ids = ParameterIds;

namespace
{
constexpr double rate = 48000.0;

struct FakePlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return position; }
    juce::Optional<PositionInfo> position;
};

/** A processor with the arpeggiator on, synced, holding C E G; the voices skip their sound. */
TestCore makeArpeggiatingCore()
{
    auto core = makeCore();
    setParameter (*core, ids::engineoff, 1.0f);
    setParameter (*core, ids::arpenabled, 1.0f);
    setParameter (*core, ids::arpsyncenabled, 1.0f);
    setParameter (*core, ids::arprate, 9.0f / 17.0f); // "1/16"
    render (*core, { { 0, MidiMessage::noteOn (1, 60, (juce::uint8) 100) }, { 0, MidiMessage::noteOn (1, 64, (juce::uint8) 100) }, { 0, MidiMessage::noteOn (1, 67, (juce::uint8) 100) } },
            64, 64, rate);
    return core;
}

/** Renders in blocks of 16 samples, each with its events, and looks at the processor after each. */
void renderLooking (KivCore& core, const Timeline& events, int samples, const std::function<void()>& look)
{
    for (int start = 0; start < samples; start += 16)
    {
        Timeline block;
        for (const auto& [position, message] : events)
            if (position >= start && position < start + 16)
                block.push_back ({ position - start, message });
        render (core, block, 16, 16, rate);
        look();
    }
}

/** Number of steps over a render (the step index moves at every step of a sequence of three). */
int stepsDuring (KivCore& core, const Timeline& events, int samples)
{
    auto& arp = core.getSynthEngine().getArpeggiator();
    int steps = 0, last = arp.getStepIndex();
    renderLooking (core, events, samples, [&]
                   {
                       if (arp.getStepIndex() != last)
                       {
                           last = arp.getStepIndex();
                           ++steps;
                       }
                   });
    return steps;
}
} // namespace

// MIDI clock drives the synced arpeggio: 24 ticks per quarter note, one step per sixteenth.
TEST (KivCoreArpeggiator, MidiClockStepsTheArpeggio)
{
    auto core = makeArpeggiatingCore();
    setParameter (*core, ids::midiclocksync, 1.0f);

    Timeline clock{ { 0, MidiMessage::midiStart() } };
    for (int tick = 1; tick <= 48; ++tick)
        clock.push_back ({ tick * 100, MidiMessage::midiClock() });
    EXPECT_EQ (stepsDuring (*core, clock, 48 * 100 + 50), 8);

    // No clock, no steps.
    EXPECT_EQ (stepsDuring (*core, {}, 4800), 0);
}

// Notes on channel 16 step the arpeggio and never sound.
TEST (KivCoreArpeggiator, ChannelSixteenTriggersSteps)
{
    auto core = makeArpeggiatingCore();
    setParameter (*core, ids::miditriggerarp16sync, 1.0f);
    const Timeline triggers{ { 100, MidiMessage::noteOn (16, 30, (juce::uint8) 100) },
                             { 900, MidiMessage::noteOff (16, 30) },
                             { 1000, MidiMessage::noteOn (16, 30, (juce::uint8) 100) } };
    EXPECT_EQ (stepsDuring (*core, triggers, 2000), 2);
    EXPECT_EQ (core->getSynthEngine().getArpeggiator().getHeldCount(), 3);
}

// The sustain pedal latches the arpeggio; with "voicehold" off its release ends a latched one.
TEST (KivCoreArpeggiator, SustainPedalLatches)
{
    auto core = makeArpeggiatingCore();
    auto& arp = core->getSynthEngine().getArpeggiator();
    render (*core, { { 0, MidiMessage::controllerEvent (1, 64, 127) }, { 10, MidiMessage::noteOff (1, 60) }, { 11, MidiMessage::noteOff (1, 64) }, { 12, MidiMessage::noteOff (1, 67) } },
            64, 64, rate);
    EXPECT_TRUE (arp.isHolding());
    EXPECT_EQ (arp.getStepCount(), 3);

    render (*core, { { 0, MidiMessage::controllerEvent (1, 64, 0) } }, 64, 64, rate);
    EXPECT_FALSE (arp.isHolding());
    EXPECT_EQ (arp.getStepCount(), 0);

    // Pressed while the arpeggiator is off, the pedal latches it once it is on.
    setParameter (*core, ids::arpenabled, 0.0f);
    render (*core, { { 0, MidiMessage::controllerEvent (1, 64, 127) } }, 64, 64, rate);
    setParameter (*core, ids::arpenabled, 1.0f);
    render (*core, { { 0, MidiMessage::noteOn (1, 72, (juce::uint8) 100) }, { 10, MidiMessage::noteOff (1, 72) } }, 64, 64, rate);
    EXPECT_TRUE (arp.isHolding());
    EXPECT_EQ (arp.getStepCount(), 1);
}

// "panic" and all notes off stop everything: the voices, the keys the arpeggiator holds, and those
// it has latched (by "voicehold" or by the pedal); a new key starts it again.
TEST (KivCoreArpeggiator, PanicAndAllNotesOffStopAHeldOrLatchedArpeggio)
{
    enum class Latch
    {
        none,
        voiceHold,
        pedal
    };
    for (auto latch : { Latch::none, Latch::voiceHold, Latch::pedal })
        for (bool panicParameter : { true, false })
        {
            SCOPED_TRACE (testing::Message() << "latch " << (int) latch << (panicParameter ? ", panic" : ", controller 123"));
            auto core = makeArpeggiatingCore();
            auto& arp = core->getSynthEngine().getArpeggiator();
            auto& voices = core->getSynthEngine().getVoiceManager();
            if (latch == Latch::voiceHold)
                setParameter (*core, ids::voicehold, 1.0f);
            if (latch == Latch::pedal)
                render (*core, { { 0, MidiMessage::controllerEvent (1, 64, 127) } }, 64, 64, rate);
            if (latch != Latch::none)
                render (*core, { { 0, MidiMessage::noteOff (1, 60) }, { 1, MidiMessage::noteOff (1, 64) }, { 2, MidiMessage::noteOff (1, 67) } }, 64, 64, rate);
            ASSERT_GT (stepsDuring (*core, {}, 24000), 2) << "playing before";

            if (panicParameter)
                setParameter (*core, ids::panic, 1.0f);
            else
                render (*core, { { 0, MidiMessage::allNotesOff (1) } }, 64, 64, rate);

            render (*core, {}, 64, 64, rate); // the sequence empties: its position returns to the start
            EXPECT_EQ (stepsDuring (*core, {}, 24000), 0);
            EXPECT_EQ (arp.getHeldCount(), 0);
            EXPECT_EQ (arp.getStepCount(), 0);
            for (int i = 0; i < VoiceManager::numVoices; ++i)
                EXPECT_FALSE (voices.getVoice (i).gate) << "voice " << i;

            render (*core, { { 0, MidiMessage::noteOn (1, 72, (juce::uint8) 100) }, { 0, MidiMessage::noteOn (1, 76, (juce::uint8) 100) } }, 64, 64, rate);
            EXPECT_GT (stepsDuring (*core, {}, 24000), 2) << "a new key plays again";
        }
}

// Host sync while the host plays: the arpeggio follows the host's quarter notes, four sixteenth
// steps per beat, whatever the block size.
TEST (KivCoreArpeggiator, FollowsTheHostPosition)
{
    for (int blockSize : { 64, 480 })
    {
        auto core = makeArpeggiatingCore();
        setParameter (*core, ids::hostsync, 1.0f);
        FakePlayHead playHead;
        core->setPlayHead (&playHead);

        juce::AudioPlayHead::PositionInfo position;
        position.setBpm (120.0);
        position.setIsPlaying (true);
        auto& arp = core->getSynthEngine().getArpeggiator();
        int steps = 0, last = arp.getStepIndex();
        const int beats = 4;
        for (int sample = 0; sample < (int) (beats * 0.5 * rate); sample += blockSize)
        {
            position.setPpqPosition ((double) sample / (0.5 * rate) + 0.001);
            playHead.position = position;
            render (*core, {}, blockSize, blockSize, rate);
            if (arp.getStepIndex() != last)
            {
                last = arp.getStepIndex();
                ++steps;
            }
        }
        EXPECT_NEAR (steps, 4 * beats, 1) << blockSize;
        core->setPlayHead (nullptr);
    }
}

// A tempo change outside host sync reaches the arpeggiator and LFO rates and their texts.
TEST (KivCoreArpeggiator, HostTempoChangesRates)
{
    auto core = makeArpeggiatingCore();
    setParameter (*core, ids::lfotriggermode, 0.0f);   // "SYNC"
    setParameter (*core, ids::lforate, 29.0f / 31.0f); // "1/16"
    FakePlayHead playHead;
    core->setPlayHead (&playHead);
    juce::AudioPlayHead::PositionInfo position;
    position.setBpm (90.0);
    playHead.position = position;
    render (*core, {}, 16, 16, rate);

    auto& engine = core->getSynthEngine();
    EXPECT_NEAR (engine.getLfo().getRate(), 6.0, 1.0e-4);
    EXPECT_NEAR (engine.getArpeggiator().getClock().getIncrement(), 6.0 / rate, 1.0e-9);
    EXPECT_EQ (core->getParams().currentValueText (ParameterIds::lforate), "1/16");
    core->setPlayHead (nullptr);
}

namespace
{
/** Renders sample by sample with the host playing at 120 bpm from quarter note 0 at sample 0 (one
    sixteenth step every 6000 samples at 48 kHz); the samples on which a step starts a voice. */
std::vector<int> stepsWithHostPlaying (KivCore& core, const Timeline& events, int numSamples)
{
    FakePlayHead playHead;
    core.setPlayHead (&playHead);
    juce::AudioPlayHead::PositionInfo position;
    position.setBpm (120.0);
    position.setIsPlaying (true);

    auto& voices = core.getSynthEngine().getVoiceManager();
    std::vector<int> steps;
    int gatedVoice = -1;
    for (int at = 0; at < numSamples; ++at)
    {
        position.setPpqPosition ((double) at / (0.5 * rate));
        playHead.position = position;
        Timeline sample;
        for (const auto& [when, message] : events)
            if (when == at)
                sample.push_back ({ 0, message });
        render (core, sample, 1, 1, rate);

        int gated = -1;
        for (int i = 0; i < VoiceManager::numVoices && gated < 0; ++i)
            if (voices.getVoice (i).gate)
                gated = i;
        if (gated >= 0 && gated != gatedVoice)
            steps.push_back (at);
        gatedVoice = gated; // an arpeggio started after silence may take the voice the last one had
    }
    core.setPlayHead (nullptr);
    return steps;
}
} // namespace

// The first step sounds on the sample of the first key, wherever the key falls; the steps after it
// run free, or fall on the host's grid while the clock follows the host's position.
TEST (KivCoreArpeggiator, FirstStepSoundsOnItsKeyAndTheNextFollowsTheClock)
{
    struct Case
    {
        const char* name;
        bool hostSync;
        int keyAt;
        std::vector<int> expectedSteps;
        int releasedAt = -1, againAt = -1; // a second arpeggio: the keys up, then down again
    };
    const Case cases[] = {
        { "free, first sample", false, 0, { 0, 6000 } },
        { "free, later", false, 1000, { 1000, 7000 } },
        { "host, on the grid line at the first sample", true, 0, { 0, 6000 } },
        { "host, on a later grid line", true, 6000, { 6000, 12000 } },
        { "host, between grid lines", true, 1000, { 1000, 6000, 12000 } },
        { "host, a second arpeggio between grid lines", true, 1000, { 1000, 6000, 15000, 18000 }, 8000, 15000 },
    };

    TemporaryHome home;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto core = makeCore (1234, false);
        setParameter (*core, ids::arpenabled, 1.0f);
        setParameter (*core, ids::arpsyncenabled, 1.0f);
        setParameter (*core, ids::arprate, 9.0f / 17.0f); // "1/16"
        setParameter (*core, ids::hostsync, c.hostSync ? 1.0f : 0.0f);
        Timeline keys{ { c.keyAt, MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
                       { c.keyAt, MidiMessage::noteOn (1, 64, (juce::uint8) 100) } };
        if (c.releasedAt >= 0)
            keys.insert (keys.end(), { { c.releasedAt, MidiMessage::noteOff (1, 60) },
                                       { c.releasedAt, MidiMessage::noteOff (1, 64) },
                                       { c.againAt, MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
                                       { c.againAt, MidiMessage::noteOn (1, 64, (juce::uint8) 100) } });
        auto steps = stepsWithHostPlaying (*core, keys, c.expectedSteps.back() + 1);
        ASSERT_GE (steps.size(), c.expectedSteps.size());
        for (size_t i = 0; i < c.expectedSteps.size(); ++i)
            EXPECT_NEAR (steps[i], c.expectedSteps[i], 1) << "step " << i;
    }
}

// Switched on while keys are held, the arpeggiator plays them from its next sample on.
TEST (KivCoreArpeggiator, SwitchedOnWithKeysHeldItPlaysThem)
{
    auto core = makeCore();
    const Timeline chord{ { 0, MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
                          { 0, MidiMessage::noteOn (1, 64, (juce::uint8) 100) },
                          { 0, MidiMessage::noteOn (1, 67, (juce::uint8) 100) } };
    render (*core, chord, 4800, 480, rate);

    setParameter (*core, ids::arpenabled, 1.0f);
    render (*core, {}, 1, 1, rate);
    auto& voices = core->getSynthEngine().getVoiceManager();
    int gated = 0, note = -1;
    for (int i = 0; i < VoiceManager::numVoices; ++i)
        if (voices.getVoice (i).gate)
        {
            ++gated;
            note = voices.getVoice (i).getNote();
        }
    EXPECT_EQ (gated, 1) << "one step's voice, the chord's released";
    EXPECT_TRUE (note == 60 || note == 64 || note == 67) << note;

    const auto held = render (*core, {}, 48000, 480, rate);
    EXPECT_GT (AudioAnalysis::rms (held.left, 4800), 0.01) << "sounds for the whole held second";
    EXPECT_EQ (core->getSynthEngine().getArpeggiator().getStepCount(), 3);
}

// Keys held when the host stops processing are forgotten: their note-offs may never come.
TEST (KivCoreArpeggiator, KeysHeldWhenProcessingStopsAreNotPlayedLater)
{
    auto core = makeCore();
    render (*core, { { 0, MidiMessage::noteOn (1, 60, (juce::uint8) 100) } }, 480, 480, rate);
    core->releaseResources();
    setParameter (*core, ids::arpenabled, 1.0f);
    EXPECT_LT (render (*core, {}, 48000, 480, rate).peak (24000), silence) << "past the released note's tail";
}

namespace
{
MidiMessage pedal (bool down) { return MidiMessage::controllerEvent (1, 64, down ? 127 : 0); }

/** The notes the arpeggio's steps play over a render, looked at every 16 samples. */
std::set<int> notesPlayed (KivCore& core, const Timeline& events, int numSamples)
{
    auto& voices = core.getSynthEngine().getVoiceManager();
    std::set<int> notes;
    renderLooking (core, events, numSamples, [&]
                   {
                       for (int i = 0; i < VoiceManager::numVoices; ++i)
                           if (voices.getVoice (i).gate)
                               notes.insert (voices.getVoice (i).getNote());
                   });
    return notes;
}
} // namespace

// Whatever the keys and the pedal did before - a channel-16 key held as the arpeggiator came on
// (its note-off is then a trigger's, and dropped), the pedal released while it was off, processing
// stopped with the pedal down - once every key and the pedal are up nothing is held or sounds, and
// the next key plays alone and ends with its release.
TEST (KivCoreArpeggiator, NothingOutlivesTheKeysAndThePedal)
{
    struct Case
    {
        const char* name;
        std::function<void (KivCore&)> play;
    };
    const auto latchKey = [] (KivCore& core)
    {
        setParameter (core, ids::arpenabled, 1.0f);
        render (core, { { 0, pedal (true) }, { 100, MidiMessage::noteOn (1, 60, (juce::uint8) 100) }, { 2000, MidiMessage::noteOff (1, 60) } },
                4800, 480, rate);
        ASSERT_TRUE (core.getSynthEngine().getArpeggiator().isHolding());
    };
    const Case cases[] = {
        { "a channel-16 key across the switch",
          [] (KivCore& core)
          {
              render (core, { { 100, MidiMessage::noteOn (16, 60, (juce::uint8) 100) } }, 480, 480, rate);
              setParameter (core, ids::arpenabled, 1.0f);
              render (core, { { 100, MidiMessage::noteOff (16, 60) } }, 480, 480, rate);
          } },
        { "the pedal up while the arpeggiator is off",
          [&] (KivCore& core)
          {
              latchKey (core);
              setParameter (core, ids::arpenabled, 0.0f);
              render (core, { { 100, pedal (false) } }, 480, 480, rate);
              setParameter (core, ids::arpenabled, 1.0f);
          } },
        { "processing stopped with the pedal down",
          [&] (KivCore& core)
          {
              latchKey (core);
              core.releaseResources();
              core.prepareToPlay (rate, 480);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto core = makeCore();
        setParameter (*core, ids::arpsyncenabled, 1.0f);
        setParameter (*core, ids::arprate, 9.0f / 17.0f); // "1/16"
        setParameter (*core, ids::miditriggerarp16sync, 1.0f);
        c.play (*core);
        auto& arp = core->getSynthEngine().getArpeggiator();

        EXPECT_LT (render (*core, {}, 48000, 480, rate).peak (24000), silence) << "silent once all is up";
        EXPECT_EQ (arp.getHeldCount(), 0);

        // Key 64 held through eight triggers, then released.
        Timeline phrase{ { 0, MidiMessage::noteOn (1, 64, (juce::uint8) 100) } };
        for (int trigger = 1; trigger <= 8; ++trigger)
        {
            phrase.push_back ({ trigger * 4800, MidiMessage::noteOn (16, 60, (juce::uint8) 100) });
            phrase.push_back ({ trigger * 4800 + 2400, MidiMessage::noteOff (16, 60) });
        }
        EXPECT_EQ (notesPlayed (*core, phrase, 40000), std::set<int>{ 64 });
        EXPECT_LT (render (*core, { { 0, MidiMessage::noteOff (1, 64) } }, 48000, 480, rate).peak (24000), silence) << "silent after the key";
        EXPECT_EQ (arp.getHeldCount(), 0);
        EXPECT_FALSE (arp.isHolding());
    }
}

// The pedal acts at its own sample on the arpeggiator's path too: pressed after the last key went up
// in the same block, it finds the arpeggio ended and latches nothing.
TEST (KivCoreArpeggiator, APedalAfterTheLastKeyInItsBlockLatchesNothing)
{
    auto core = makeCore();
    setParameter (*core, ids::arpenabled, 1.0f);
    render (*core, { { 0, MidiMessage::noteOn (1, 60, (juce::uint8) 100) } }, 4800, 480, rate);
    ASSERT_GT (core->getSynthEngine().getArpeggiator().getStepCount(), 0);

    const auto out = render (*core, { { 100, MidiMessage::noteOff (1, 60) }, { 200, pedal (true) } }, 48000, 480, rate);
    EXPECT_EQ (core->getSynthEngine().getArpeggiator().getStepCount(), 0);
    EXPECT_LT (out.peak (24000), silence);
}
