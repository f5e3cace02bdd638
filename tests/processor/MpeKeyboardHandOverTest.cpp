/*
 * Tests MpeKeyboardHandOver, the queue that carries on-screen MPE keyboard gestures to the audio
 * thread as MIDI. Each gesture is stored as a message and enters the engine only when addPendingTo
 * copies the queue into a block's buffer at sample 0. A full queue keeps room for releases. The
 * keyboard's mode follows the processor only after the audio thread has carried out an MPE switch.
 */
#include <gtest/gtest.h>

#include "KivCoreTestSupport.h"
#include "engine/SynthEngine.h"
#include "engine/VoiceManager.h"
#include "processor/MpeKeyboardHandOver.h"
#include "processor/ParameterIds.h"

using namespace KivCoreTestSupport;

namespace
{
// Empties the queue into a fresh buffer and checks that every message landed at sample position 0.
std::vector<juce::MidiMessage> drain (MpeKeyboardHandOver& input)
{
    juce::MidiBuffer midi;
    input.addPendingTo (midi);
    std::vector<juce::MidiMessage> messages;
    for (const auto event : midi)
    {
        EXPECT_EQ (event.samplePosition, 0);
        messages.push_back (event.getMessage());
    }
    return messages;
}

// mpeEnabled takes effect only when a block runs, so one 16-sample render applies the switch
// before the test begins.
TestCore makeMpeCore()
{
    auto core = makeCore();
    setParameter (*core, ParameterIds::mpeEnabled, 1.0f);
    render (*core, {}, 16, 16);
    return core;
}
} // namespace

TEST (MpeKeyboardHandOver, QueuesEveryGestureAsMidiForTheAudioThread)
{
    auto core = makeMpeCore();
    auto& input = core->getMpeKeyboardInput();
    ASSERT_TRUE (input.followProcessorMode());
    ASSERT_FALSE (input.isLegacyModeEnabled());

    input.noteOn (3, 60, juce::MPEValue::from7BitInt (100));
    // Pitchbend is expected as a pitch-wheel message with its 14-bit value unchanged, pressure as
    // channel pressure, and timbre as CC 74.
    input.pitchbend (3, juce::MPEValue::from14BitInt (9000));
    input.pressure (3, juce::MPEValue::from7BitInt (50));
    input.timbre (3, juce::MPEValue::from7BitInt (20));
    input.noteOff (3, 60, juce::MPEValue::from7BitInt (0));
    // Note 200 is refused, so six calls yield five messages.
    input.noteOn (4, 200, juce::MPEValue::from7BitInt (100)); // not a note: refused

    const auto messages = drain (input);
    ASSERT_EQ (messages.size(), 5u);
    EXPECT_TRUE (messages[0].isNoteOn() && messages[0].getChannel() == 3 && messages[0].getNoteNumber() == 60 && messages[0].getVelocity() == 100);
    EXPECT_TRUE (messages[1].isPitchWheel() && messages[1].getPitchWheelValue() == 9000);
    EXPECT_TRUE (messages[2].isChannelPressure() && messages[2].getChannelPressureValue() == 50);
    EXPECT_TRUE (messages[3].isControllerOfType (74) && messages[3].getControllerValue() == 20);
    EXPECT_TRUE (messages[4].isNoteOff() && messages[4].getNoteNumber() == 60);
    EXPECT_EQ (input.getNumPending(), 0);
    EXPECT_TRUE (drain (input).empty());
}

TEST (MpeKeyboardHandOver, NothingReachesTheEngineBeforeTheNextBlock)
{
    auto core = makeMpeCore();
    auto& input = core->getMpeKeyboardInput();
    input.followProcessorMode();

    input.noteOn (2, 64, juce::MPEValue::from7BitInt (110));
    // Straight after noteOn, neither the voices nor the instrument hold the note, because it is
    // still waiting in the queue.
    EXPECT_EQ (core->getSynthEngine().getVoiceManager().getNumActiveVoices(), 0);
    EXPECT_EQ (core->getMpeProcessor().instrument.getNumPlayingNotes(), 0);

    // 9600 samples at 48 kHz is 0.2 s; the peak is taken over the second half, from sample 4800.
    const auto out = render (*core, {}, 9600, 512);
    EXPECT_EQ (core->getMpeProcessor().instrument.getNumPlayingNotes(), 1);
    EXPECT_GT (out.peak (4800, 9600), 0.01f);

    input.noteOff (2, 64, juce::MPEValue::from7BitInt (0));
    // This renders four seconds after the release and requires the last second to be below
    // silence.
    const auto tail = render (*core, {}, 4 * 48000, 512);
    EXPECT_LT (tail.peak (3 * 48000, 4 * 48000), silence);
}

// A full queue refuses new notes and expression first, so a release always finds room.
TEST (MpeKeyboardHandOver, FullQueueStillTakesReleases)
{
    auto core = makeCore();
    auto& input = core->getMpeKeyboardInput();

    int accepted = 0;
    // This offers exactly capacity note-ons. accepted must stay below capacity - 1, so at least
    // two slots remain free, which lets the refused pressure and the accepted note-off below be
    // told apart.
    for (int i = 0; i < MpeKeyboardHandOver::capacity; ++i)
    {
        const int before = input.getNumPending();
        input.noteOn (1, i % 128, juce::MPEValue::from7BitInt (90));
        accepted += input.getNumPending() - before;
    }
    EXPECT_LT (accepted, MpeKeyboardHandOver::capacity - 1);

    const int before = input.getNumPending();
    input.pressure (1, juce::MPEValue::from7BitInt (10));
    EXPECT_EQ (input.getNumPending(), before);
    input.noteOff (1, 5, juce::MPEValue::from7BitInt (0));
    EXPECT_EQ (input.getNumPending(), before + 1);
}

TEST (MpeKeyboardHandOver, FollowsTheProcessorsMode)
{
    auto core = makeCore();
    auto& input = core->getMpeKeyboardInput();
    // A fresh core is in legacy mode, so the keyboard starts there too.
    EXPECT_FALSE (input.followProcessorMode());
    EXPECT_TRUE (input.isLegacyModeEnabled());

    setParameter (*core, ParameterIds::mpeEnabled, 1.0f);
    EXPECT_FALSE (input.followProcessorMode()); // not before the audio thread has switched
    render (*core, {}, 16, 16);
    EXPECT_TRUE (input.followProcessorMode());
    // Once following, the keyboard uses the same 15-member lower zone as the processor.
    EXPECT_EQ (input.getZoneLayout().getLowerZone().numMemberChannels, 15);

    setParameter (*core, ParameterIds::mpeEnabled, 0.0f);
    render (*core, {}, 16, 16);
    EXPECT_FALSE (input.followProcessorMode());
    EXPECT_TRUE (input.isLegacyModeEnabled());
}
