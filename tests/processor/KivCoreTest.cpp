/*
 * Unit tests that drive one KivCore offline through the support helpers. makeCore builds a core,
 * setParameter moves a parameter, and render plays a Timeline of sample-stamped messages in a
 * chosen block size and rate; the result gives per-channel sample vectors with peak and firstAbove
 * queries. The tests cover construction defaults, the rebuild on the first block, sample-accurate
 * events, identical audio across seeds and block sizes, sustain and all-notes-off, rate changes,
 * MIDI learn, host tempo reaching the delay, and MIDI output.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "KivCoreTestSupport.h"
#include "engine/DelayEngine.h"
#include "engine/SynthEngine.h"
#include "engine/VoiceManager.h"
#include "processor/ParameterIds.h"

using namespace KivCoreTestSupport;
using juce::MidiMessage;

namespace
{
// At this rate, 4800 samples are 0.1 s and 48000 samples are one second; pitchOf measures with it.
constexpr double rate = 48000.0;

MidiMessage noteOn (int channel, int note, int velocity = 100) { return MidiMessage::noteOn (channel, note, (juce::uint8) velocity); }
MidiMessage cc (int channel, int controller, int value) { return MidiMessage::controllerEvent (channel, controller, value); }

/** A play head whose answers a test sets. */
struct FakePlayHead : juce::AudioPlayHead
{
    // Returns whatever the test last stored; the empty Optional stands for a host that gives no
    // position.
    juce::Optional<PositionInfo> getPosition() const override { return position; }
    juce::Optional<PositionInfo> position;
};
} // namespace

TEST (KivCore, ConstructionLeavesEngineUnbuiltForAnyRateAndMpeOff)
{
    auto core = makeCore();
    // The engine rate stays 10 until a block arrives, and the host tempo stays -1 until a position
    // arrives.
    EXPECT_EQ (core->getEngineSampleRate(), 10.0f);
    EXPECT_EQ (core->getHostTempo(), -1.0f);
    EXPECT_EQ (core->getParams().getParameterValue (ParameterIds::midilearn), 0.0f);
    EXPECT_FALSE (core->getMpeProcessor().isMpeOn());
    EXPECT_TRUE (core->getCurrentPresetPath().endsWithIgnoreCase ("default.plumora")); // the start-up preset
    EXPECT_EQ (core->getName(), "Kiv-Lumora-V2");
    EXPECT_EQ (core->getAAXPluginIDForMainBusConfig ({}, juce::AudioChannelSet::stereo(), false), 0x78636161);
}

TEST (KivCore, FirstBlockRebuildsEverythingForTheHostRate)
{
    auto core = makeCore();
    render (*core, {}, 64, 64, 96000.0);
    EXPECT_EQ (core->getEngineSampleRate(), 96000.0f);
    EXPECT_EQ (core->getSynthEngine().getSampleRate(), 96000.0f);
    EXPECT_EQ (core->getDelayEngine().getLineSampleRate(), 96000.0f);
    // The weight scales with the rate over 44100: at 96000 it is 200 × 96000 / 44100 ≈ 435.4.
    EXPECT_FLOAT_EQ (core->getMpeProcessor().getNote (60).pitchWeight, 200.0f * 96000.0f / 44100.0f);
}

TEST (KivCore, NoteStartsAtItsSampleOffset)
{
    for (int blockSize : { 64, 512 })
        for (int offset : { 0, 37, 63, 300, 511 })
        {
            auto core = makeCore();
            const auto out = render (*core, { { offset, noteOn (1, 60) } }, offset + 4800, blockSize);
            EXPECT_EQ (out.peak (0, offset), 0.0f) << "block " << blockSize << " offset " << offset;
            const auto first = out.firstAbove (0.0f);
            // The first non-zero sample may trail the stamp by up to four samples, which leaves
            // room for an attack that starts at zero.
            EXPECT_GE (first, offset);
            EXPECT_LE (first, offset + 4) << "block " << blockSize << " offset " << offset;
            EXPECT_GT (out.peak (offset, offset + 4800), 0.01f);
        }
}

TEST (KivCore, VelocityZeroReleasesLikeNoteOff)
{
    auto withNoteOff = makeCore();
    auto withVelocityZero = makeCore();
    const auto a = render (*withNoteOff, { { 0, noteOn (1, 60) }, { 4800, MidiMessage::noteOff (1, 60) } }, 96000, 512);
    const auto b = render (*withVelocityZero, { { 0, noteOn (1, 60) }, { 4800, noteOn (1, 60, 0) } }, 96000, 512);
    // Exact equality demands that velocity zero take the very same release path as a note-off.
    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
    EXPECT_LT (b.peak (90000, 96000), silence) << "the note must have ended";
}

TEST (KivCore, SustainHoldsUntilPedalRelease)
{
    const int second = 48000;
    auto core = makeCore();
    // Pedal value 64 holds and 63 releases. The note-off at 0.1 s comes while the pedal is down,
    // so the note sounds until two seconds.
    const Timeline events{ { 0, noteOn (1, 60) },
                           { 100, cc (1, 64, 64) },
                           { 4800, MidiMessage::noteOff (1, 60) },
                           { 2 * second, cc (1, 64, 63) } };
    const auto out = render (*core, events, 4 * second, 512);

    EXPECT_GT (out.peak (2 * second - 4800, 2 * second), 0.01f) << "held by the pedal";
    EXPECT_LT (out.peak (4 * second - 4800, 4 * second), silence) << "released with the pedal";
}

TEST (KivCore, AllNotesOffReleasesEverySoundingVoice)
{
    auto core = makeCore();
    setParameter (*core, ParameterIds::maxpoly, 1.0f); // a new voice count releases every voice at the next sample
    Timeline events;
    for (int note = 48; note < 60; ++note)
        events.push_back ({ 1, noteOn (1, note) });
    // Controller 123 is the MIDI all-notes-off message.
    events.push_back ({ 4800, cc (1, 123, 0) });
    const auto out = render (*core, events, 3 * 48000, 512);
    EXPECT_GT (out.peak (0, 4800), 0.01f);
    EXPECT_LT (out.peak (3 * 48000 - 4800, 3 * 48000), silence);
}

TEST (KivCore, TwelveNoteChordSoundsTwelveVoices)
{
    auto core = makeCore();
    setParameter (*core, ParameterIds::maxpoly, 1.0f);
    Timeline events;
    for (int note = 48; note < 60; ++note)
        events.push_back ({ 10, noteOn (1, note) });
    // The chord lands at sample 10, and 2400 samples (50 ms) are rendered before the voices are
    // counted.
    render (*core, events, 2400, 256);
    EXPECT_EQ (core->getSynthEngine().getVoiceManager().getNumActiveVoices(), 12);
}

namespace
{
Timeline phrase()
{
    // Overlapping notes, a bend, the mod wheel and a sustain that holds note 60 past its note-off
    // give the determinism tests a phrase where ordering matters.
    return { { 0, noteOn (1, 60) }, { 3000, noteOn (1, 64, 90) }, { 5000, MidiMessage::pitchWheel (1, 12000) }, { 6000, cc (1, 1, 100) }, { 7000, cc (1, 64, 127) }, { 9000, MidiMessage::noteOff (1, 60) }, { 11000, noteOn (1, 67, 70) }, { 14000, cc (1, 64, 0) }, { 16000, MidiMessage::noteOff (1, 64) }, { 17000, MidiMessage::noteOff (1, 67) } };
}
} // namespace

TEST (KivCore, SameMidiAndSeedRenderTheSameAudio)
{
    auto first = makeCore (77);
    const auto a = render (*first, phrase(), 24000, 512);
    // The first core is destroyed before the second is built with the same seed.
    first.reset();
    auto second = makeCore (77);
    const auto b = render (*second, phrase(), 24000, 512);
    EXPECT_GT (a.peak(), 0.01f);
    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
}

TEST (KivCore, BlockSizeDoesNotChangeTheAudio)
{
    auto reference = makeCore();
    const auto expected = render (*reference, phrase(), 24000, 4096);
    // Size 1 puts each event at a block start, while 17 splits events mid-block; both must match
    // the 4096 render sample for sample.
    for (int blockSize : { 1, 17, 512 })
    {
        auto core = makeCore();
        const auto out = render (*core, phrase(), 24000, blockSize);
        EXPECT_EQ (out.left, expected.left) << "block size " << blockSize;
        EXPECT_EQ (out.right, expected.right) << "block size " << blockSize;
    }
}

TEST (KivCore, ControllersActAtTheirOwnSampleWhateverTheBlockSize)
{
    // Every event sits inside a block at 64, 1024 and 4096, several share a block of 4096, and a
    // block of 65536 holds most of them: a controller applied at its block's start, or only with its
    // block's last value, changes the render.
    const auto noteOff = [] (int note) { return MidiMessage::noteOff (1, note); };
    const Timeline events{
        { 1013, noteOn (1, 57) },
        { 2011, cc (1, 64, 127) },
        { 3031, noteOn (1, 60) },
        { 7013, noteOff (60) }, // held by the pedal
        { 12345, MidiMessage::pitchWheel (1, 12000) },
        { 14003, MidiMessage::pitchWheel (1, 4000) },
        { 16411, MidiMessage::pitchWheel (1, 8192) },
        { 20007, cc (1, 64, 0) },
        { 20389, cc (1, 64, 127) }, // re-pressed 8 ms later
        { 24059, noteOn (1, 64) },
        { 30011, cc (1, 1, 127) },
        { 33301, MidiMessage::channelPressureChange (1, 90) },
        { 36037, MidiMessage::aftertouchChange (1, 57, 30) },
        { 40009, cc (1, 20, 100) }, // learnt: the filter cutoff
        { 41023, cc (1, 1, 0) },
        { 42013, MidiMessage::channelPressureChange (1, 0) },
        { 44021, cc (1, 20, 40) },
        { 47003, noteOff (64) },
        { 52021, cc (1, 123, 0) },
        { 60013, noteOn (1, 67) },
        { 70021, noteOff (67) },
        { 72037, cc (1, 64, 0) },
    };
    const int length = 96000;

    const auto renderAt = [&] (int blockSize)
    {
        auto core = makeCore();
        // Each controller made audible: bends move pitch and cutoff, the wheel and pressure the
        // vibrato, pressure the level too.
        setParameter (*core, ParameterIds::adsrsustain, 1.0f);
        setParameter (*core, ParameterIds::filtercutoff, 0.5f);
        setParameter (*core, ParameterIds::controlbenderdco, 2.0f / 12.0f);
        setParameter (*core, ParameterIds::controlbenderfilter, 0.5f);
        setParameter (*core, ParameterIds::controlMwLfoDco, 1.0f);
        setParameter (*core, ParameterIds::controlvelocityvolume, 0.5f);
        // Binding controller 20 by index lets the cc 20 events at 40009 and 44021 move the cutoff.
        core->getParams().midiMap.setParameterIndex (20, ParameterIds::indexOf (ParameterIds::filtercutoff));
        return render (*core, events, length, blockSize);
    };

    // With one-sample blocks, every event acts exactly at its own sample, so this render is the
    // reference.
    const auto reference = renderAt (1);
    ASSERT_GT (reference.peak(), 0.05f);
    for (const int blockSize : { 64, 1024, 4096, 65536 })
    {
        const auto out = renderAt (blockSize);
        ASSERT_EQ (out.left.size(), reference.left.size());
        float difference = 0.0f;
        int first = -1;
        // The loop tracks the largest difference across both channels and the first sample beyond
        // 1e-6, which the failure message reports.
        for (size_t i = 0; i < out.left.size(); ++i)
        {
            const float d = std::max (std::abs (out.left[i] - reference.left[i]), std::abs (out.right[i] - reference.right[i]));
            if (d > 1.0e-6f && first < 0)
                first = (int) i;
            difference = std::max (difference, d);
        }
        EXPECT_LE (difference, 1.0e-6f) << "block size " << blockSize << ", first apart at sample " << first;
    }
}

TEST (KivCore, RateChangesBetweenBlocksStayFiniteAndSmooth)
{
    auto core = makeCore();
    // It plays 0.1 s at 44.1 kHz in 441-sample blocks, then 0.1 s each at 96 kHz and 48 kHz in
    // 480-sample blocks, so the rate changes fall at samples 4410 and 9210.
    auto out = render (*core, { { 0, noteOn (1, 60) } }, 4410, 441, 44100.0);
    for (double newRate : { 96000.0, 48000.0 })
    {
        const auto part = render (*core, {}, 4800, 480, newRate);
        EXPECT_EQ (core->getEngineSampleRate(), (float) newRate);
        out.left.insert (out.left.end(), part.left.begin(), part.left.end());
        out.right.insert (out.right.end(), part.right.begin(), part.right.end());
    }
    EXPECT_TRUE (out.allFinite());
    EXPECT_LT (out.peak(), 2.0f);
    EXPECT_GT (out.peak (out.left.size() - 480), 0.001f) << "the held note keeps sounding";

    // No jump at a rate change is larger than the steepest step of the steady sound.
    float steadyStep = 0.0f;
    // Starting at 1000 skips the attack, so the reference step comes from the steady note.
    for (size_t i = 1000; i < 4410; ++i)
        steadyStep = std::max (steadyStep, std::abs (out.left[i] - out.left[i - 1]));
    for (size_t boundary : { (size_t) 4410, (size_t) 4410 + 4800 })
        for (size_t i = boundary - 2; i < boundary + 2; ++i)
            EXPECT_LE (std::abs (out.left[i] - out.left[i - 1]), 2.0f * steadyStep + 0.01f) << "at " << i;
}

TEST (KivCore, PitchBendAndModWheelReachTheEngine)
{
    auto core = makeCore();
    // A bender range of 2/12 with the wheel at 16383 should raise the pitch by two semitones, a
    // ratio of about 1.1225.
    setParameter (*core, ParameterIds::controlbenderdco, 2.0f / 12.0f);
    const Timeline events{ { 0, noteOn (1, 57) }, { 24000, MidiMessage::pitchWheel (1, 16383) }, { 48000, cc (1, 1, 127) } };
    const auto out = render (*core, events, 48100, 512);

    // The straight window ends where the bend at 24000 begins, and the bent window lies after it,
    // before the mod wheel at 48000.
    const auto straight = pitchOf (out, 12000, 24000, rate);
    const auto bent = pitchOf (out, 36000, 48000, rate);
    ASSERT_GT (straight, 0.0);
    EXPECT_NEAR (bent / straight, std::pow (2.0, 2.0 / 12.0), 0.01);

    EXPECT_FLOAT_EQ (core->getSynthEngine().getEngineState().modWheel, 1.0f);
    EXPECT_FLOAT_EQ (core->getParams().getParameterValue (ParameterIds::modulationwheel), 1.0f);
    EXPECT_FLOAT_EQ (core->getParams().getParameterValue (ParameterIds::pitchwheel), 1.0f);
}

TEST (KivCore, PitchWheelQueuesFullScaleAndOffCentreMiddle)
{
    // The wheel value is divided by 16383, so the centre value 8192 queues about 0.50003 rather
    // than 0.5.
    const std::pair<int, float> cases[] = { { 0, 0.0f }, { 16383, 1.0f }, { 8192, 8192.0f / 16383.0f } };
    auto core = makeCore();
    for (auto [wheel, expected] : cases)
    {
        render (*core, { { 0, MidiMessage::pitchWheel (1, wheel) } }, 16, 16);
        EXPECT_FLOAT_EQ (core->getParams().getParameterValue (ParameterIds::pitchwheel), expected) << wheel;
    }
}

TEST (KivCore, ReleaseResourcesReleasesHeldNotes)
{
    auto core = makeCore();
    render (*core, { { 0, noteOn (1, 60) }, { 0, noteOn (1, 64) } }, 4800, 512);
    core->releaseResources();
    // Three seconds after releaseResources, the last 0.1 s must be silent, so the held notes must
    // have been released.
    const auto out = render (*core, {}, 3 * 48000, 512);
    EXPECT_LT (out.peak (3 * 48000 - 4800, 3 * 48000), silence);
}

TEST (KivCore, NoteBytesOutsideTheMidiRangeAreIgnored)
{
    auto core = makeCore();
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    // The data bytes 0xc8, 0xff and 0x90 are above 127 and so are not valid note numbers.
    const juce::uint8 badNoteOn[] = { 0x90, 0xc8, 0x64 };
    const juce::uint8 badNoteOff[] = { 0x80, 0xff, 0x00 };
    const juce::uint8 badAftertouch[] = { 0xa0, 0x90, 0x40 };
    midi.addEvent (badNoteOn, 3, 0);
    midi.addEvent (badNoteOff, 3, 10);
    midi.addEvent (badAftertouch, 3, 20);
    // processBlock is called directly so the raw bytes reach it without passing through the
    // Timeline helpers.
    core->setRateAndBufferSizeDetails (rate, 256);
    core->processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);
    EXPECT_EQ (core->getSynthEngine().getVoiceManager().getNumActiveVoices(), 0);
}

TEST (KivCore, EventsStampedPastTheBlockEndAreNotLost)
{
    auto core = makeCore();
    core->setRateAndBufferSizeDetails (rate, 128);
    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;
    midi.addEvent (noteOn (1, 60), 0);
    core->processBlock (buffer, midi);
    midi.clear();
    // The stamp of 500 lies past the 128-sample block; the silent tail proves that the note-off
    // still took effect.
    midi.addEvent (MidiMessage::noteOff (1, 60), 500); // a careless host's stamp
    core->processBlock (buffer, midi);
    midi.clear();
    const auto tail = render (*core, {}, 3 * 48000, 512);
    EXPECT_LT (tail.peak (3 * 48000 - 4800, 3 * 48000), silence);
}

TEST (KivCore, ProgramChangeIsStoredForThePresetLoad)
{
    auto core = makeCore();
    render (*core, { { 5, MidiMessage::programChange (1, 42) } }, 64, 64);
    // The program is stored as pending rather than loaded inside processBlock.
    EXPECT_EQ (core->getPendingProgram(), 42);
}

TEST (KivCore, MidiLearnMapsTheMovedControllerAndMappedControllersSetParameters)
{
    auto core = makeCore();
    auto& map = core->getParams().midiMap;
    map.learnEnabled = true;
    map.setLastParameterId (ParameterIds::filtercutoff);
    // The last touched parameter, cutoff, is bound to controller 20 from channel 3, and value 127
    // sets it to 1.0.
    render (*core, { { 0, cc (3, 20, 127) } }, 16, 16);
    EXPECT_EQ (map.getParameterId (20), ParameterIds::filtercutoff);
    EXPECT_FLOAT_EQ (core->getParams().getParameterValue (ParameterIds::filtercutoff), 1.0f);

    map.learnEnabled = false;
    render (*core, { { 0, cc (1, 20, 0) } }, 16, 16);
    EXPECT_FLOAT_EQ (core->getParams().getParameterValue (ParameterIds::filtercutoff), 0.0f);

    // With MPE on only the master channel's controllers are learnt or mapped.
    setParameter (*core, ParameterIds::mpeEnabled, 1.0f);
    map.learnEnabled = true;
    map.setLastParameterId (ParameterIds::filterresonance);
    // Channel 2 is not the master channel here: controller 21 is not learnt, and cc 20 leaves the
    // cutoff at the 0 set above.
    render (*core, { { 0, cc (2, 21, 127) }, { 1, cc (2, 20, 127) } }, 16, 16);
    EXPECT_TRUE (map.getParameterId (21).isEmpty());
    EXPECT_FLOAT_EQ (core->getParams().getParameterValue (ParameterIds::filtercutoff), 0.0f);
}

TEST (KivCore, HostTempoRules)
{
    using PositionInfo = juce::AudioPlayHead::PositionInfo;
    auto core = makeCore();
    FakePlayHead playHead;
    core->setPlayHead (&playHead);
    auto& state = core->getSynthEngine().getEngineState();

    // With the position still empty, the tempo stays at -1.
    render (*core, {}, 16, 16);
    EXPECT_EQ (core->getHostTempo(), -1.0f) << "no position: nothing changes";

    PositionInfo position;
    playHead.position = position;
    render (*core, {}, 16, 16);
    EXPECT_EQ (core->getHostTempo(), 120.0f) << "a position without tempo means 120";
    EXPECT_EQ ((float) state.tempo, 120.0f);

    // A synced "1/1" with no spread lasts 60 / bpm seconds on both sides.
    setParameter (*core, ParameterIds::delaySync, 1.0f);
    setParameter (*core, ParameterIds::delayTime, 12.0f / 20.0f);
    setParameter (*core, ParameterIds::delaySpread, 0.5f);
    struct Case
    {
        double bpm;
        bool delayFollows;
    };
    // The engine tempo takes every bpm, but the delay follows only some. At 90 it follows, 60 / 90
    // ≈ 0.667 s. At 1.5 it follows, 40 s clamps to 1 s. At 999 it follows, about 0.06 s. At 1000
    // and 1.0 it keeps its previous time.
    for (const auto& c : { Case{ 90.0, true }, Case{ 1000.0, false }, Case{ 1.0, false }, Case{ 1.5, true }, Case{ 999.0, true } })
    {
        const auto delayTimeBefore = core->getDelayEngine().getTargetTime (0);
        position.setBpm (c.bpm);
        playHead.position = position;
        render (*core, {}, 16, 16);
        EXPECT_EQ ((float) state.tempo, (float) c.bpm);
        EXPECT_EQ (core->getHostTempo(), (float) c.bpm);
        const float expected = c.delayFollows ? std::clamp (60.0f / (float) c.bpm, 0.01f, 1.0f) : delayTimeBefore;
        for (int channel : { 0, 1 })
            EXPECT_FLOAT_EQ (core->getDelayEngine().getTargetTime (channel), expected) << c.bpm << " channel " << channel;
    }

    // Host sync with the host playing: only the engine tempo follows.
    setParameter (*core, ParameterIds::hostsync, 1.0f);
    position.setBpm (140.0);
    position.setIsPlaying (true);
    playHead.position = position;
    render (*core, {}, 16, 16);
    EXPECT_EQ ((float) state.tempo, 140.0f);
    // The host tempo keeps 999 from the last case while the engine tempo moves to 140.
    EXPECT_EQ (core->getHostTempo(), 999.0f);

    // The core must not keep a pointer to the local play head, which is destroyed before the core.
    core->setPlayHead (nullptr);
}

TEST (KivCore, MidiPassesThroughWithKeyboardNotesWhileOutputIsDisabled)
{
    auto core = makeCore();
    core->setRateAndBufferSizeDetails (rate, 256);
    // The note held on the on-screen keyboard is merged into the block, so the incoming note and
    // this one make two note-ons.
    core->getKeyboardState().noteOn (1, 72, 0.5f);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    midi.addEvent (noteOn (2, 60), 3);
    core->processBlock (buffer, midi);

    int notes = 0;
    for (const auto metadata : midi)
        if (metadata.getMessage().isNoteOn())
            ++notes;
    EXPECT_EQ (notes, 2);
    EXPECT_FALSE (core->isMidiOutputEnabled());
}

TEST (KivCore, EnabledMidiOutputReplacesTheBlocksMidiWithCollectedEvents)
{
    auto core = makeCore();
    core->getProperties().setMidiOutputDisabled (false);
    ASSERT_TRUE (core->isMidiOutputEnabled());
    core->setRateAndBufferSizeDetails (rate, 256);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    midi.addEvent (noteOn (2, 60), 3);
    core->processBlock (buffer, midi);
    EXPECT_TRUE (midi.isEmpty()) << "nothing collected, nothing sent";

    // Collected events go out at their own positions, and the collection starts afresh.
    auto& out = core->getMidiOutBuffer();
    // The previous enabled block reset the counter to 0, so the event is stamped, and sent, at
    // sample 0.
    out.events.addEvent (noteOn (1, 64), (int) out.sampleCounter);
    midi.clear();
    core->processBlock (buffer, midi);
    ASSERT_EQ (midi.getNumEvents(), 1);
    EXPECT_EQ (midi.getFirstEventTime(), 0);
    EXPECT_TRUE (out.events.isEmpty());
    EXPECT_EQ (out.sampleCounter, 0);

    core->getProperties().setMidiOutputDisabled (true);
    midi.clear();
    midi.addEvent (noteOn (2, 62), 3);
    core->processBlock (buffer, midi);
    EXPECT_EQ (midi.getNumEvents(), 1) << "disabled again: the incoming MIDI passes through";
    // One disabled 256-sample block advances the counter by exactly 256.
    EXPECT_EQ (out.sampleCounter, 256) << "while disabled the counter keeps counting";
}

TEST (KivCore, SampleCounterOutlastsThirtyTwoBitsWhileOutputIsDisabled)
{
    auto core = makeCore();
    core->setRateAndBufferSizeDetails (rate, 256);
    auto& out = core->getMidiOutBuffer();
    out.sampleCounter = std::numeric_limits<std::int32_t>::max() - 100; // about 12 hours at 48 kHz

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    core->processBlock (buffer, midi);
    // Starting at 100 below the 32-bit maximum, one 256-sample block carries the counter 156 past
    // it, which a 32-bit counter could not hold.
    EXPECT_GT (out.sampleCounter, (std::int64_t) std::numeric_limits<std::int32_t>::max());

    // Enabling output later hands everything collected over to the host and starts again.
    out.events.addEvent (noteOn (1, 64), 17);
    core->getProperties().setMidiOutputDisabled (false);
    core->processBlock (buffer, midi);
    ASSERT_EQ (midi.getNumEvents(), 1);
    EXPECT_EQ (midi.getFirstEventTime(), 17);
    EXPECT_EQ (out.sampleCounter, 0);
}
