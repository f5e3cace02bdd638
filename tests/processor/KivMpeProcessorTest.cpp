/*
 * Tests KivMpeProcessor, the MPE front end between incoming MIDI and a KivMpeInterface target.
 * RecordingTarget logs note-ons, note-offs and release-all calls, so the tests can see exactly
 * what reaches the engine. Mode switches and release requests made through parameterChanged or
 * requestReleaseAllNotes take effect only when applyPendingModeChange runs, and the tests call it
 * the way the audio thread would. MIDI is fed straight to the processor's instrument member. The
 * tests then read each note's pitch, pressure and timbre targets, and the smoothed values that
 * advance() moves toward them.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "processor/KivMpeProcessor.h"

namespace
{
struct RecordingTarget : KivMpeInterface
{
    struct NoteOn
    {
        int channel, note;
        float velocity;
    };

    void noteOn (int channel, int note, float velocity) override { noteOns.push_back ({ channel, note, velocity }); }
    void noteOff (int note) override { noteOffs.push_back (note); }
    bool isMonoMode() override { return false; }
    void releaseAllNotes() override { ++releaseAllCount; }

    std::vector<NoteOn> noteOns;
    std::vector<int> noteOffs;
    int releaseAllCount = 0;
};

class MpeFrontEnd : public testing::Test
{
protected:
    // The target is set before anything can produce a note. mpe holds a pointer to target, which
    // is declared above it so it is destroyed after it.
    MpeFrontEnd()
    {
        mpe.target = &target;
        mpe.setSampleRate (48000.0f);
    }

    // The switch is carried out at once, and the 128 note-offs it produces are cleared so later
    // checks count only their own.
    void switchMpe (bool on)
    {
        mpe.parameterChanged ("mpeEnabled", on ? 1.0f : 0.0f);
        mpe.applyPendingModeChange();
        target.noteOffs.clear();
    }

    // This bypasses block processing and hands the message straight to the processor's instrument.
    void send (const juce::MidiMessage& m) { mpe.instrument.processNextMidiEvent (m); }

    RecordingTarget target;
    KivMpeProcessor mpe;
};
} // namespace

TEST_F (MpeFrontEnd, StartsInLegacyModeWhereExpressionAndNotesDoNothing)
{
    EXPECT_FALSE (mpe.isMpeOn());
    send (juce::MidiMessage::pitchWheel (5, 16383));
    send (juce::MidiMessage::noteOn (5, 60, (juce::uint8) 100));
    // In legacy mode the per-note setters are expected to change nothing, as the checks on note 60
    // below confirm.
    mpe.setNotePitch (60, 3.0f);
    mpe.setNotePressure (60, 1.0f);
    mpe.setNoteTimbre (60, 1.0f);

    EXPECT_TRUE (target.noteOns.empty());
    EXPECT_EQ (mpe.getNote (60).pitchTarget, 0.0f);
    EXPECT_EQ (mpe.getNote (60).pressureTarget, 0.0f);
    EXPECT_EQ (mpe.getNote (60).timbreTarget, 0.0f);
}

TEST_F (MpeFrontEnd, SwitchFromAnotherThreadReachesTheEngineOnlyFromTheAudioThread)
{
    // Calling parameterChanged on another thread only records the request; the engine must not be
    // touched there.
    std::thread messageThread ([this]
                               { mpe.parameterChanged ("mpeEnabled", 1.0f); });
    messageThread.join();

    EXPECT_TRUE (target.noteOffs.empty()) << "the switching thread must not touch the voice lists";
    EXPECT_FALSE (mpe.isMpeOn());

    mpe.applyPendingModeChange();
    EXPECT_TRUE (mpe.isMpeOn());
    // The switch sends one note-off for each of the 128 note numbers, in ascending order.
    ASSERT_EQ (target.noteOffs.size(), 128u);
    for (int n = 0; n < 128; ++n)
        EXPECT_EQ (target.noteOffs[(size_t) n], n);

    target.noteOffs.clear();
    mpe.applyPendingModeChange();
    EXPECT_TRUE (target.noteOffs.empty()) << "a request is carried out once";
}

TEST_F (MpeFrontEnd, ReleaseRequestFromAnotherThreadIsCarriedOutOnceByTheAudioThread)
{
    std::thread messageThread ([this]
                               { mpe.requestReleaseAllNotes(); });
    messageThread.join();
    EXPECT_EQ (target.releaseAllCount, 0) << "the requesting thread must not touch the voice lists";

    mpe.applyPendingModeChange();
    EXPECT_EQ (target.releaseAllCount, 1);
    EXPECT_TRUE (target.noteOffs.empty()) << "no mode switch was asked for";

    mpe.applyPendingModeChange();
    EXPECT_EQ (target.releaseAllCount, 1);

    // With a switch in the same block, the release comes after the switch's note-offs.
    mpe.parameterChanged ("mpeEnabled", 1.0f);
    // With both requests pending in one call, the switch's 128 note-offs come first and then a
    // single release-all. That makes the count 2, counting the earlier release.
    mpe.requestReleaseAllNotes();
    mpe.applyPendingModeChange();
    EXPECT_TRUE (mpe.isMpeOn());
    EXPECT_EQ (target.noteOffs.size(), 128u);
    EXPECT_EQ (target.releaseAllCount, 2);
}

TEST_F (MpeFrontEnd, TogglingModeReleasesSoundingNotes)
{
    switchMpe (true);
    send (juce::MidiMessage::noteOn (3, 64, (juce::uint8) 127));
    ASSERT_EQ (target.noteOns.size(), 1u);
    EXPECT_EQ (target.noteOns[0].channel, 3);
    EXPECT_EQ (target.noteOns[0].note, 64);
    // Velocity 127 is the top of the 7-bit range, so it maps to 1.0.
    EXPECT_NEAR (target.noteOns[0].velocity, 1.0f, 1.0e-6f);

    mpe.parameterChanged ("mpeEnabled", 0.0f);
    mpe.applyPendingModeChange();
    EXPECT_FALSE (mpe.isMpeOn());
    // The tracked note is released under MPE, then every note number gets a note-off.
    ASSERT_EQ (target.noteOffs.size(), 129u);
    EXPECT_EQ (target.noteOffs[0], 64);
}

TEST_F (MpeFrontEnd, MemberChannelBendBecomesPerNotePitchAndStartsWithoutGlide)
{
    switchMpe (true);
    // A full-up bend on member channel 5 before the note starts, with the 48-semitone per-note
    // range, puts the note at +48 from the start with no glide, so pitch already equals
    // pitchTarget.
    send (juce::MidiMessage::pitchWheel (5, 16383));
    send (juce::MidiMessage::noteOn (5, 60, (juce::uint8) 100));

    const auto& state = mpe.getNote (60);
    EXPECT_FLOAT_EQ (state.pitchTarget, 48.0f);
    EXPECT_FLOAT_EQ (state.pitch, 48.0f);

    // The master channel carries no per-note pitch; its bend is master bend.
    send (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100));
    EXPECT_EQ (mpe.getNote (62).pitchTarget, 0.0f);
}

TEST_F (MpeFrontEnd, MasterBendFollowsMasterChannelWithItsRange)
{
    struct Case
    {
        float benderAmount; // "controlbenderdco"; × 12 gives the master range
        int wheel;
        float expected;
    };
    // masterBend is centred on 0.5. With a master range of 2, full up gives 1.0 and full down
    // gives 0.0; with a range of 0 the wheel has no effect and the value stays at 0.5.
    const Case cases[] = {
        { 2.0f / 12.0f, 16383, 1.0f },
        { 2.0f / 12.0f, 0, 0.0f },
        { 0.0f, 16383, 0.5f },
        { 0.0f, 0, 0.5f },
    };

    for (const auto& c : cases)
    {
        mpe.parameterChanged ("mpeEnabled", 1.0f);
        mpe.parameterChanged ("controlbenderdco", c.benderAmount);
        mpe.applyPendingModeChange();
        // Each case first centres the master wheel and holds a note on member channel 2, because
        // master bend only follows the wheel while a note is sounding.
        send (juce::MidiMessage::pitchWheel (1, 8192));
        send (juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100));
        send (juce::MidiMessage::pitchWheel (1, c.wheel));
        EXPECT_NEAR (mpe.masterBend, c.expected, 1.0e-3f) << "range " << c.benderAmount * 12 << " wheel " << c.wheel;
        send (juce::MidiMessage::noteOff (2, 60));
    }

    // Without a sounding note the last value stays.
    const auto last = mpe.masterBend;
    send (juce::MidiMessage::pitchWheel (1, 16383));
    EXPECT_EQ (mpe.masterBend, last);
}

TEST_F (MpeFrontEnd, BenderAmountSetsMasterBendRange)
{
    // The range is the bender amount × 12 rounded to the nearest integer. For example, 0.04 × 12 =
    // 0.48 rounds to 0 and 0.05 × 12 = 0.6 rounds to 1.
    const std::pair<float, int> cases[] = { { 0.0f, 0 }, { 0.5f, 6 }, { 1.0f, 12 }, { 0.04f, 0 }, { 0.05f, 1 } };
    for (auto [value, range] : cases)
    {
        mpe.parameterChanged ("controlbenderdco", value);
        EXPECT_EQ ((int) mpe.settings.masterBendRange, range) << value;
    }

    switchMpe (true);
    // 0.25 × 12 = 3. Once applied, the lower zone has a master range of 3, 15 member channels and
    // a per-note range of 48.
    mpe.parameterChanged ("controlbenderdco", 0.25f);
    mpe.applyPendingModeChange();
    EXPECT_EQ (mpe.instrument.getZoneLayout().getLowerZone().masterPitchbendRange, 3);
    EXPECT_EQ (mpe.instrument.getZoneLayout().getLowerZone().numMemberChannels, 15);
    EXPECT_EQ (mpe.instrument.getZoneLayout().getLowerZone().perNotePitchbendRange, 48);
}

TEST_F (MpeFrontEnd, PressureCurveShapes)
{
    struct Case
    {
        float scale, p, expected;
    };
    // The cases fit a curve that squares p at scale 0 (0.5 gives 0.25), passes p through at scale
    // 0.5, and gives 0.75 for 0.5 at scale 1. Scale 0.25 lands halfway between, at 0.375. At every
    // scale, 0 maps to 0 and 1 maps to 1.
    const Case cases[] = {
        { 0.0f, 0.5f, 0.25f },
        { 0.5f, 0.5f, 0.5f },
        { 1.0f, 0.5f, 0.75f },
        { 0.0f, 1.0f, 1.0f },
        { 0.5f, 1.0f, 1.0f },
        { 1.0f, 1.0f, 1.0f },
        { 0.0f, 0.0f, 0.0f },
        { 1.0f, 0.0f, 0.0f },
        { 0.25f, 0.5f, 0.375f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (KivMpeProcessor::pressureCurve (c.p, c.scale), c.expected, 1.0e-6f) << c.scale << " " << c.p;

    switchMpe (true);
    // setNotePressure stores the curved value as the target, so 0.5 at scale 0 becomes 0.25.
    mpe.settings.pressureScale = 0.0f;
    mpe.setNotePressure (70, 0.5f);
    EXPECT_NEAR (mpe.getNote (70).pressureTarget, 0.25f, 1.0e-6f);
}

TEST_F (MpeFrontEnd, PressureRisesLinearlyInRiseTimeAndFallsExponentially)
{
    switchMpe (true);
    // At 48 kHz, a 200 ms linear rise takes 9600 advance() calls to go from 0 to 1. A 100 ms time
    // constant is 4800 samples, after which the exponential fall sits near e^-1, about 0.368.
    mpe.settings.rise = 0.1f;  // 200 ms
    mpe.settings.fall = 0.05f; // 100 ms time constant
    send (juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100));
    auto& state = mpe.getNote (60);
    ASSERT_EQ (state.pressure.value, 0.0f);

    mpe.setNotePressure (60, 1.0f);
    int samples = 0;
    while (state.pressure.value < 1.0f && samples < 100000)
    {
        state.advance();
        ++samples;
    }
    EXPECT_NEAR (samples, 9600, 2);

    mpe.setNotePressure (60, 0.0f);
    for (int i = 0; i < 4800; ++i)
        state.advance();
    EXPECT_NEAR (state.pressure.value, std::exp (-1.0f), 0.01f);
}

TEST_F (MpeFrontEnd, TimbreIsSignedOrMappedToUnitRange)
{
    switchMpe (true);
    // With bipolar timbre, which is the default here, -1 is kept as it is. The unipolar checks
    // below map -1 to 0 and 1 to 1.
    mpe.setNoteTimbre (60, -1.0f);
    EXPECT_FLOAT_EQ (mpe.getNote (60).timbreTarget, -1.0f);

    mpe.settings.bipolarTimbre = false;
    mpe.setNoteTimbre (60, -1.0f);
    EXPECT_FLOAT_EQ (mpe.getNote (60).timbreTarget, 0.0f);
    mpe.setNoteTimbre (60, 1.0f);
    EXPECT_FLOAT_EQ (mpe.getNote (60).timbreTarget, 1.0f);

    // Timbre (CC 74) carried on the member channel before the note starts is its initial value.
    mpe.settings.bipolarTimbre = true;
    // CC 74 at 127, sent before the note-on, seeds the note's timbre at about 1 instead of gliding
    // up from 0.
    send (juce::MidiMessage::controllerEvent (4, 74, 127));
    send (juce::MidiMessage::noteOn (4, 61, (juce::uint8) 100));
    EXPECT_NEAR (mpe.getNote (61).timbre.value, 1.0f, 0.01f);
}

TEST_F (MpeFrontEnd, ReleaseReturnsTargetsToZeroAndValuesGlide)
{
    switchMpe (true);
    send (juce::MidiMessage::pitchWheel (6, 0));
    send (juce::MidiMessage::noteOn (6, 50, (juce::uint8) 100));
    mpe.setNotePressure (50, 1.0f);
    auto& state = mpe.getNote (50);
    // A full-down wheel on the member channel, with the 48-semitone per-note range, starts the
    // note at -48.
    EXPECT_FLOAT_EQ (state.pitch, -48.0f);

    send (juce::MidiMessage::noteOff (6, 50));
    ASSERT_EQ (target.noteOffs.size(), 1u);
    EXPECT_EQ (target.noteOffs[0], 50);
    EXPECT_EQ (state.pitchTarget, 0.0f);
    EXPECT_EQ (state.pressureTarget, 0.0f);
    EXPECT_EQ (state.timbreTarget, 0.0f);

    // One sample only moves pitch part of the way from -48 toward 0. After another 48000 samples,
    // one second, it must be within 0.01 of 0.
    state.advance();
    EXPECT_LT (state.pitch, -40.0f) << "pitch glides back rather than jumping";
    for (int i = 0; i < 48000; ++i)
        state.advance();
    EXPECT_NEAR ((float) state.pitch, 0.0f, 0.01f);
}

TEST_F (MpeFrontEnd, NoteNumbersOutsideTheRecordsAreIgnored)
{
    switchMpe (true);
    // These values include ones far outside any int8 or int16 range. None may write a record, and
    // records 0 and 127 are checked as the edges.
    for (int note : { -1, 128, 300, -100000, 1 << 30 })
    {
        mpe.setNotePitch (note, 2.0f);
        mpe.setNotePressure (note, 1.0f);
        mpe.setNoteTimbre (note, 1.0f);
    }
    for (int n : { 0, 127 })
    {
        EXPECT_EQ (mpe.getNote (n).pitchTarget, 0.0f);
        EXPECT_EQ (mpe.getNote (n).pressureTarget, 0.0f);
    }
}

TEST_F (MpeFrontEnd, RateChangeResetsSmoothedPitch)
{
    switchMpe (true);
    send (juce::MidiMessage::pitchWheel (2, 16383));
    send (juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100));
    ASSERT_NE (mpe.getNote (60).pitch, 0.0f);
    // A rate change resets smoothed pitch to 0 and rescales pitchWeight, so 200 × 96000 / 44100 is
    // about 435.4.
    mpe.setSampleRate (96000.0f);
    EXPECT_EQ (mpe.getNote (60).pitch, 0.0f);
    EXPECT_FLOAT_EQ (mpe.getNote (60).pitchWeight, 200.0f * 96000.0f / 44100.0f);
}
