/*
 * Drives KivCore through its MPE path: enabling MPE and its zone setup, per-note bend, pressure
 * and timbre on member channels, the master bend, note-expression events, and the release of held
 * notes. Each test builds a core through the shared test support, sets parameters, renders a
 * Timeline of timed MIDI messages, and then checks the note record in the MPE processor, the
 * engine state, or the peak and pitch of the rendered audio. A mode switch requested by parameter
 * takes effect only once a block has been processed. For that reason tests render a short empty
 * block after switching, before they check isMpeOn or send member-channel data.
 */
#include <gtest/gtest.h>

#include "KivCoreTestSupport.h"
#include "engine/Arpeggiator.h"
#include "engine/SynthEngine.h"
#include "engine/VoiceManager.h"
#include "processor/ParameterIds.h"

using namespace KivCoreTestSupport;
using juce::MidiMessage;

namespace
{
constexpr double rate = 48000.0;

MidiMessage noteOn (int channel, int note, int velocity = 100) { return MidiMessage::noteOn (channel, note, (juce::uint8) velocity); }
MidiMessage cc (int channel, int controller, int value) { return MidiMessage::controllerEvent (channel, controller, value); }

/** A processor with MPE switched on by its parameter and the switch carried out by a first block. */
TestCore makeMpeCore (float benderAmount = 0.0f)
{
    // The 16-sample empty render carries out the pending switch, since isMpeOn turns true only
    // after a block.
    auto core = makeCore();
    setParameter (*core, ParameterIds::controlbenderdco, benderAmount);
    setParameter (*core, ParameterIds::mpeEnabled, 1.0f);
    render (*core, {}, 16, 16);
    return core;
}

// Converts semitones to a 14-bit bend value for a 48-semitone member range. For 7 semitones, 8192
// + round(7 / 48 × 8191) = 8192 + 1195 = 9387; for 0 semitones it gives the centre, 8192.
int memberBend (float semitones) { return 8192 + (int) std::lround (semitones / 48.0f * 8191.0f); }
} // namespace

TEST (KivCoreMpe, ZoneFollowsMpeEnabledAndBenderAmount)
{
    auto core = makeMpeCore (0.5f);
    auto& mpe = core->getMpeProcessor();
    ASSERT_TRUE (mpe.isMpeOn());
    const auto zone = mpe.instrument.getZoneLayout().getLowerZone();
    // The lower zone takes 15 member channels with a 48-semitone per-note range. The master range
    // is the bender amount times 12, so 0.5 gives 6 and 1.0 gives 12.
    EXPECT_EQ (zone.numMemberChannels, 15);
    EXPECT_EQ (zone.perNotePitchbendRange, 48);
    EXPECT_EQ (zone.masterPitchbendRange, 6);

    setParameter (*core, ParameterIds::controlbenderdco, 1.0f);
    render (*core, {}, 16, 16);
    EXPECT_EQ (mpe.instrument.getZoneLayout().getLowerZone().masterPitchbendRange, 12);

    // Switching MPE off also needs a rendered block before isMpeOn reflects it.
    setParameter (*core, ParameterIds::mpeEnabled, 0.0f);
    render (*core, {}, 16, 16);
    EXPECT_FALSE (mpe.isMpeOn());
}

TEST (KivCoreMpe, SwitchingModeSilencesSoundingNotes)
{
    auto core = makeMpeCore();
    render (*core, { { 0, noteOn (2, 60) }, { 0, noteOn (3, 67) } }, 4800, 512);
    ASSERT_GT (core->getSynthEngine().getVoiceManager().getNumActiveVoices(), 0);

    setParameter (*core, ParameterIds::mpeEnabled, 0.0f);
    const auto out = render (*core, {}, 3 * 48000, 512);
    // The last 4800 samples of three seconds after the switch must be below silence, so the switch
    // must end the sounding notes rather than leave them hanging.
    EXPECT_LT (out.peak (3 * 48000 - 4800, 3 * 48000), silence);
}

TEST (KivCoreMpe, PerNoteBendOnMemberChannelMovesOnlyThatNote)
{
    auto core = makeMpeCore();
    // The bend arrives half a second in. Pitch is measured over samples 12000–24000 before it and
    // 38000–48000 after it, leaving time for any glide.
    const Timeline events{ { 0, noteOn (2, 57) }, { 24000, MidiMessage::pitchWheel (2, memberBend (7.0f)) } };
    const auto out = render (*core, events, 48000, 256);

    const auto straight = pitchOf (out, 12000, 24000, rate);
    const auto bent = pitchOf (out, 38000, 48000, rate);
    ASSERT_GT (straight, 0.0);
    // Seven semitones up is a frequency ratio of 2^(7/12) ≈ 1.498, which must hold within 0.01.
    EXPECT_NEAR (bent / straight, std::pow (2.0, 7.0 / 12.0), 0.01);
    EXPECT_NEAR ((float) core->getMpeProcessor().getNote (57).pitchTarget, 7.0f, 0.01f);
    // Note 60 was never played, so its record stays at zero: the bend applies to a note, not to a
    // whole channel.
    EXPECT_EQ ((float) core->getMpeProcessor().getNote (60).pitchTarget, 0.0f);
}

TEST (KivCoreMpe, MasterBendReachesEngineOnNoteOn)
{
    // A bender amount of 2/12 sets a 2-semitone master range. The full-up wheel value 16383 on
    // channel 1 must give a masterBend of exactly 1.
    auto core = makeMpeCore (2.0f / 12.0f);
    render (*core, { { 0, MidiMessage::pitchWheel (1, 16383) }, { 0, noteOn (2, 60) }, { 1, noteOn (3, 64) } }, 64, 64);
    EXPECT_FLOAT_EQ (core->getMpeProcessor().masterBend, 1.0f);
    // The engine's pitch wheel and the pitchwheel parameter both mirror the master bend.
    EXPECT_FLOAT_EQ ((float) core->getSynthEngine().getEngineState().pitchWheel, 1.0f);
    EXPECT_FLOAT_EQ (core->getParams().getParameterValue (ParameterIds::pitchwheel), 1.0f);
}

TEST (KivCoreMpe, PressureAndTimbreReachTheNoteRecord)
{
    auto core = makeMpeCore();
    auto& mpe = core->getMpeProcessor();
    // A pressureScale of 0 selects a squared curve, so pressure 64 of 127 maps to (64/127)² ≈
    // 0.254. CC 74 at 127 should give a timbre of 1.
    mpe.settings.pressureScale = 0.0f; // squared curve
    render (*core, { { 0, noteOn (4, 62) }, { 10, MidiMessage::channelPressureChange (4, 64) }, { 20, MidiMessage::controllerEvent (4, 74, 127) } },
            64, 64);
    const auto p = 64.0f / 127.0f;
    EXPECT_NEAR ((float) mpe.getNote (62).pressureTarget, p * p, 0.01f);
    EXPECT_NEAR ((float) mpe.getNote (62).timbreTarget, 1.0f, 0.01f);
}

TEST (KivCoreMpe, PressureLateInABlockDoesNotDropTheNoteOffsAfterIt)
{
    // Regression: pressure used to end a sample's dispatch, pushing the rest of the block's events
    // one sample later each, past the block's end, where they were lost and the notes hung.
    for (bool polyphonic : { false, true })
    {
        auto core = makeMpeCore();
        render (*core, { { 0, noteOn (2, 60) }, { 0, noteOn (3, 64) } }, 4800, 256);
        ASSERT_GT (core->getSynthEngine().getVoiceManager().getNumActiveVoices(), 0);

        Timeline lastSamples;
        // blockStart is 4800 + 3 × 256 = 5568. After shifting by the 4800 samples already rendered
        // this becomes 768, the start of the fourth 256-sample block. The 40 pressure messages
        // then land on its samples 250–255 and both note-offs on its last sample, 255.
        const int blockStart = 4800 + 256 * 3;
        for (int i = 0; i < 40; ++i)
        {
            // i % 6 spreads the 40 messages over six samples, so several share each sample
            // position.
            const auto position = blockStart + 250 + i % 6;
            lastSamples.push_back ({ position, polyphonic ? MidiMessage::aftertouchChange (2, 60, i) : MidiMessage::channelPressureChange (2, i) });
        }
        lastSamples.push_back ({ blockStart + 255, MidiMessage::noteOff (2, 60) });
        lastSamples.push_back ({ blockStart + 255, MidiMessage::noteOff (3, 64) });

        // Render from the current position: shift the timeline so the block lines up.
        Timeline shifted;
        for (auto& [position, message] : lastSamples)
            shifted.push_back ({ position - 4800, message });
        const auto out = render (*core, shifted, 3 * 48000, 256);
        // If the note-offs were lost, the notes would still sound in the last 4800 samples.
        EXPECT_LT (out.peak (3 * 48000 - 4800, 3 * 48000), silence) << (polyphonic ? "aftertouch" : "channel pressure");
    }
}

TEST (KivCoreMpe, NoteExpressionEventsDriveTheNoteRecordOnlyWithMpeOn)
{
    using Caps = NoteExpressionCapabilities;
    auto expression = [] (Caps::ExpressionId id, int key, double value)
    {
        Caps::NoteExpressionEvent event;
        event.header.size = sizeof (event);
        event.expressionId = id;
        event.key = (std::int16_t) key;
        event.value = value;
        return event;
    };

    auto core = makeCore();
    EXPECT_TRUE (core->supportsDirectEvent (0, 4));
    EXPECT_FALSE (core->supportsDirectEvent (0, 0));
    // Only the pair (0, 4) reports support: changing either the first or the second argument gives
    // false.
    EXPECT_FALSE (core->supportsDirectEvent (1, 4));

    auto& mpe = core->getMpeProcessor();
    const auto tuning = expression (Caps::tuning, 60, 2.0);
    core->handleDirectEvent (tuning.header, 0);
    // With MPE off, the event is taken but changes no note record.
    EXPECT_EQ ((float) mpe.getNote (60).pitchTarget, 0.0f) << "MPE off: taken, no effect";

    setParameter (*core, ParameterIds::mpeEnabled, 1.0f);
    render (*core, {}, 16, 16);
    core->handleDirectEvent (tuning.header, 0);
    EXPECT_FLOAT_EQ ((float) mpe.getNote (60).pitchTarget, 2.0f);

    const auto brightness = expression (Caps::brightness, 61, 0.5);
    core->handleDirectEvent (brightness.header, 0);
    // Brightness on key 61 leaves its timbre target at 0.
    EXPECT_FLOAT_EQ ((float) mpe.getNote (61).timbreTarget, 0.0f);

    const auto pressure = expression (Caps::pressure, 62, 0.5);
    core->handleDirectEvent (pressure.header, 0);
    // Expression pressure passes through the same curve as MIDI pressure, using the current
    // pressureScale.
    EXPECT_FLOAT_EQ ((float) mpe.getNote (62).pressureTarget, KivMpeProcessor::pressureCurve (0.5f, mpe.settings.pressureScale));

    const auto volume = expression (Caps::volume, 63, 0.7);
    core->handleDirectEvent (volume.header, 0);
    // A volume event does not feed the pressure target.
    EXPECT_EQ ((float) mpe.getNote (63).pressureTarget, 0.0f);

    // Key -1 addresses every key; other keys outside 0..127 address none.
    const auto everyKey = expression (Caps::tuning, -1, -1.0);
    core->handleDirectEvent (everyKey.header, 0);
    EXPECT_FLOAT_EQ ((float) mpe.getNote (0).pitchTarget, -1.0f);
    EXPECT_FLOAT_EQ ((float) mpe.getNote (127).pitchTarget, -1.0f);
    // Out-of-range keys, down to the int16 minimum, are dropped, so key 127 keeps the -1 that was
    // set for every key.
    for (int key : { 128, 300, -2, -32768 })
    {
        const auto outside = expression (Caps::tuning, key, 5.0);
        core->handleDirectEvent (outside.header, 0);
    }
    EXPECT_FLOAT_EQ ((float) mpe.getNote (127).pitchTarget, -1.0f);

    const auto notFinite = expression (Caps::tuning, 60, std::numeric_limits<double>::quiet_NaN());
    core->handleDirectEvent (notFinite.header, 0);
    // A NaN value is ignored and key 60 keeps its previous target.
    EXPECT_FLOAT_EQ ((float) mpe.getNote (60).pitchTarget, -1.0f);
}

TEST (KivCoreMpe, MovingAndRestingExpressionRenderTheSameInAnyBlockSize)
{
    // Pressure, timbre and per-note bend glide and come to rest; a note retriggered while its
    // last voice still releases shares its record.
    const Timeline expression = { { 0, noteOn (2, 60) }, { 0, noteOn (3, 64) }, { 900, MidiMessage::channelPressureChange (2, 110) }, { 1300, cc (3, 74, 100) }, { 2100, MidiMessage::pitchWheel (2, memberBend (1.5f)) }, { 5000, MidiMessage::noteOff (2, 60) }, { 5600, noteOn (4, 60) }, { 6400, MidiMessage::channelPressureChange (4, 40) }, { 9000, MidiMessage::noteOff (3, 64) }, { 12000, MidiMessage::noteOff (4, 60) } };
    // These are the same notes without expression, used to show that the expression changes the
    // sound.
    const Timeline notesOnly = { { 0, noteOn (2, 60) }, { 0, noteOn (3, 64) }, { 5000, MidiMessage::noteOff (2, 60) }, { 5600, noteOn (4, 60) }, { 9000, MidiMessage::noteOff (3, 64) }, { 12000, MidiMessage::noteOff (4, 60) } };
    const auto renderWith = [] (const Timeline& events, int blockSize)
    {
        auto core = makeMpeCore (0.5f);
        // Routing the bender to the filter and velocity to volume gives the expression more
        // audible effects.
        setParameter (*core, ParameterIds::controlbenderfilter, 1.0f);
        setParameter (*core, ParameterIds::controlvelocityvolume, 1.0f);
        return render (*core, events, 16000, blockSize);
    };
    const auto expected = renderWith (expression, 4096);
    EXPECT_NE (expected.left, renderWith (notesOnly, 4096).left) << "the expression must be heard";
    // Block sizes 1, 17 and 512 cut the timeline at different positions, and each render must
    // equal the 4096-sample render exactly. Glides and rests therefore cannot depend on where
    // blocks begin.
    for (int blockSize : { 1, 17, 512 })
    {
        const auto out = renderWith (expression, blockSize);
        EXPECT_EQ (out.left, expected.left) << "block size " << blockSize;
        EXPECT_EQ (out.right, expected.right) << "block size " << blockSize;
    }
}

TEST (KivCoreMpe, EditorSwitchSetsTheParameter)
{
    auto core = makeCore();
    // The editor callback writes the parameter at once, but isMpeOn changes only after the next
    // rendered block.
    core->getMpeProcessor().mpeEnabledCallback (true);
    EXPECT_EQ (core->getParams().getParameterValue (ParameterIds::mpeEnabled), 1.0f);
    render (*core, {}, 16, 16);
    EXPECT_TRUE (core->getMpeProcessor().isMpeOn());
    core->getMpeProcessor().mpeEnabledCallback (false);
    render (*core, {}, 16, 16);
    EXPECT_FALSE (core->getMpeProcessor().isMpeOn());
}

TEST (KivCoreMpe, ReleaseRequestEndsSustainedVoicesAndTheArpeggioWithinOneBlock)
{
    struct Case
    {
        bool arpeggiator;
        const char* name;
    };
    for (const auto& c : { Case{ false, "voices under the sustain pedal" }, Case{ true, "held arpeggio" } })
    {
        auto core = makeCore();
        auto& engine = core->getSynthEngine();
        if (c.arpeggiator)
        {
            setParameter (*core, ParameterIds::arpenabled, 1.0f);
            setParameter (*core, ParameterIds::voicehold, 1.0f);
        }
        // CC 64 at 127 holds the sustain pedal down. The note-offs at sample 10 therefore leave
        // voices sounding, or, with hold on, leave the arpeggio running.
        render (*core, { { 0, MidiMessage::controllerEvent (1, 64, 127) }, { 0, noteOn (1, 60) }, { 0, noteOn (1, 64) }, { 10, MidiMessage::noteOff (1, 60) }, { 10, MidiMessage::noteOff (1, 64) } }, 4800, 256);
        if (c.arpeggiator)
            ASSERT_GT (engine.getArpeggiator().getStepCount(), 0) << c.name;
        else
            ASSERT_TRUE (engine.isAnyVoiceActive()) << c.name;

        // The release request must take effect within the next block: one 256-sample render has to
        // leave no active voice and an empty arpeggio.
        core->getMpeProcessor().requestReleaseAllNotes();
        render (*core, {}, 256, 256);
        EXPECT_FALSE (engine.isAnyVoiceActive()) << c.name;
        EXPECT_EQ (engine.getArpeggiator().getStepCount(), 0) << c.name;

        const auto tail = render (*core, {}, 2 * 48000, 512);
        // After two more seconds, the last 4800 samples must be silent, so released voices must
        // fade out rather than restart.
        EXPECT_LT (tail.peak (2 * 48000 - 4800, 2 * 48000), silence) << c.name;
    }
}
