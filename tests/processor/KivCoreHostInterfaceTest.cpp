/*
 * Checks KivCore against the host-facing side of the plugin: its identity flags, accepted bus
 * layouts, the single fixed program, the binary state block and its round trip, rejection of
 * damaged blocks, and note-expression events. The helpers seed the random source before
 * construction, so two cores built with the same seed start identical. They apply a scripted edit
 * covering parameters, tuning, calibration, MPE settings and the MIDI map, and render a fixed
 * three-note phrase. Tests then compare state text and rendered samples between instances built
 * this way, so any difference comes from what was saved or restored.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "engine/KivRandom.h"
#include "engine/SynthEngine.h"
#include "processor/KivCore.h"
#include "processor/ParameterIds.h"

namespace ids = ParameterIds;

namespace
{
// The default seed is 7. Tests that compare two instances pass the same explicit seed to both, so
// random values drawn at construction match.
std::unique_ptr<KivCore> makeCore (std::uint32_t seed = 7)
{
    // Per-object random seeds are drawn at construction: the same seed builds the same instrument.
    KivRandom::seed (seed);
    return std::make_unique<KivCore>();
}

void setParameter (KivCore& core, const juce::String& id, float normalised)
{
    // The change goes through setValueNotifyingHost, the same path a host automation write takes.
    core.getParams().getParameter (id)->setValueNotifyingHost (normalised);
}

juce::MemoryBlock stateOf (KivCore& core)
{
    juce::MemoryBlock block;
    core.getStateInformation (block);
    return block;
}

/** The document inside a state block, for readable failure messages. */
juce::String textOf (const juce::MemoryBlock& block)
{
    // Skips the 8-byte header (four magic bytes, then a length) and drops the trailing null byte,
    // so a 20-byte block yields the 11 characters between offset 8 and the terminator. Any block
    // of 8 bytes or fewer gives an empty string.
    return block.getSize() > 8 ? juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9) : juce::String();
}

/** An edited instance: parameters, tuning, calibration, MPE settings and a MIDI map. */
void edit (KivCore& core)
{
    setParameter (core, ids::filtercutoff, 0.42f);
    setParameter (core, ids::filterresonance, 0.6f);
    setParameter (core, ids::adsrrelease, 0.3f);
    setParameter (core, ids::dcopulseenabled, 1.0f);
    setParameter (core, ids::chorus1enable, 1.0f);
    setParameter (core, ids::delayDryWet, 0.6f);
    setParameter (core, ids::maxpoly, 1.0f);

    auto& engineState = core.getSynthEngine().getEngineState();
    engineState.tuningTable.name.set ("Quarter tones up");
    // Every one of the 128 notes is raised by half a semitone. A restored instance can render the
    // same only if the whole table travels in the state.
    for (int note = 0; note < 128; ++note)
        engineState.tuningTable.pitches[(size_t) note] = (float) note + 0.5f;
    // Only items 1 and 3 are touched, so a restore that dropped per-voice values shows up in the
    // detune check.
    engineState.voiceTunings.items[1].setDetune (0.8f);
    engineState.voiceTunings.items[3].setPan (0.2f);

    core.getMpeProcessor().settings.rise = 0.3f;
    // Controller 74 is mapped to filter cutoff, which the restore test later looks up by
    // controller number.
    core.getParams().midiMap.setParameterId (74, ids::filtercutoff);
    core.getParams().programName.set ("Edited");
}

juce::AudioBuffer<float> render (KivCore& core)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;
    // 60 blocks of 256 make 15360 samples, 0.32 s at 48 kHz.
    constexpr int numBlocks = 60;
    core.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> output (2, blockSize * numBlocks);
    juce::AudioBuffer<float> block (2, blockSize);
    for (int b = 0; b < numBlocks; ++b)
    {
        juce::MidiBuffer midi;
        // The chord starts at sample 256 + 17 = 273 and ends at 40 × 256 + 3 = 10243, so the
        // rendered span holds the attack, the sustain and part of the release.
        if (b == 1)
            for (int note : { 57, 60, 64 })
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 17);
        if (b == 40)
            for (int note : { 57, 60, 64 })
                midi.addEvent (juce::MidiMessage::noteOff (1, note), 3);

        // The same block buffer is reused for every call, so its contents are copied out straight
        // after each block is processed.
        core.processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom (ch, b * blockSize, block, ch, 0, blockSize);
    }
    return output;
}
} // namespace

TEST (KivCoreHostInterface, Identity)
{
    auto core = makeCore();
    EXPECT_EQ (core->getName(), "Kiv-Lumora-V2");
    EXPECT_EQ (core->getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (core->acceptsMidi());
    EXPECT_TRUE (core->producesMidi());
    EXPECT_TRUE (core->supportsMPE());
    EXPECT_FALSE (core->isMidiEffect());
    EXPECT_FALSE (core->supportsDoublePrecisionProcessing());
    EXPECT_TRUE (core->hasEditor());
    EXPECT_EQ (core->getOutputChannelName (0), "1");
    EXPECT_EQ (core->getOutputChannelName (1), "2");
    EXPECT_EQ (core->getInputChannelName (0), "1");
    EXPECT_TRUE (core->isOutputChannelStereoPair (0));
    // The AAX ID depends on the bus configuration passed, and these two configurations give two
    // distinct fixed values.
    EXPECT_EQ (core->getAAXPluginIDForMainBusConfig (juce::AudioChannelSet::mono(), juce::AudioChannelSet::create5point1(), false), 0x78636161);
    EXPECT_EQ (core->getAAXPluginIDForMainBusConfig ({}, juce::AudioChannelSet::stereo(), true), 0x78796161);
}

TEST (KivCoreHostInterface, OnlyStereoOutputLayoutsAreAccepted)
{
    auto core = makeCore();
    const struct
    {
        juce::AudioChannelSet output;
        bool accepted;
    } cases[] = { { juce::AudioChannelSet::stereo(), true },
                  { juce::AudioChannelSet::mono(), false },
                  { juce::AudioChannelSet::create5point1(), false },
                  { juce::AudioChannelSet::discreteChannels (2), true } };

    // A layout is judged by its output channel count: discreteChannels (2) is accepted as well as
    // the named stereo set, while mono and 5.1 are refused.
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (c.output);
        EXPECT_EQ (core->checkBusesLayoutSupported (layout), c.accepted) << c.output.getDescription();
    }
}

TEST (KivCoreHostInterface, OneProgramNamedDefault)
{
    auto core = makeCore();
    setParameter (*core, ids::volume, 0.8f);

    EXPECT_EQ (core->getNumPrograms(), 1);
    EXPECT_EQ (core->getCurrentProgram(), 0);
    EXPECT_EQ (core->getProgramName (5), "default");
    // Selecting any program index changes nothing: the volume set above survives and the current
    // program stays 0.
    core->setCurrentProgram (3);
    EXPECT_FLOAT_EQ (core->getParams().getParameterValue (ids::volume), 0.8f);
    EXPECT_EQ (core->getCurrentProgram(), 0);

    // The rename goes into the program document rather than the program list. getProgramName keeps
    // returning "default", but the saved state carries the new name under programs/program.
    core->changeProgramName (0, "Renamed");
    EXPECT_EQ (core->getProgramName (0), "default");
    const auto state = stateOf (*core);
    const auto root = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getChildByName ("programs")->getChildByName ("program")->getStringAttribute ("programname"), "Renamed");
}

TEST (KivCoreHostInterface, StateBlockIsTheProgramDocumentInJucesWrapper)
{
    auto core = makeCore();
    const auto block = stateOf (*core);
    ASSERT_GT (block.getSize(), 9u);
    // The block holds the four bytes VC2!, then a 4-byte length, then the UTF-8 document followed
    // by a null byte, which is the layout textOf relies on.
    EXPECT_EQ (std::memcmp (block.getData(), "VC2!", 4), 0);
    EXPECT_EQ (static_cast<const char*> (block.getData())[block.getSize() - 1], 0);

    const auto text = juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8);
    EXPECT_TRUE (text.startsWith ("<?xml")) << text.substring (0, 40);
    EXPECT_FALSE (text.containsChar ('\n')) << "one line";

    juce::MemoryBlock current;
    core->getCurrentProgramStateInformation (current);
    // The host's per-program save yields data byte-identical to the whole-state save.
    EXPECT_EQ (current, block);
}

TEST (KivCoreHostInterface, SavedStateRestoresIntoAFreshInstanceAndRendersTheSame)
{
    // Both instances use seed 11, so only the restored state can account for any difference
    // between them.
    auto original = makeCore (11);
    edit (*original);
    const auto saved = stateOf (*original);

    auto restored = makeCore (11);
    restored->setStateInformation (saved.getData(), (int) saved.getSize());

    // Comparing the full document text catches any field that is saved but not restored, or
    // restored differently.
    EXPECT_EQ (textOf (stateOf (*restored)), textOf (saved));
    EXPECT_FLOAT_EQ (restored->getParams().getParameterValue (ids::filtercutoff), 0.42f);
    EXPECT_EQ (restored->getSynthEngine().getEngineState().tuningTable.name.get(), "Quarter tones up");
    EXPECT_FLOAT_EQ (restored->getSynthEngine().getEngineState().voiceTunings.items[1].detune, 0.8f);
    EXPECT_FLOAT_EQ (restored->getMpeProcessor().settings.rise, 0.3f);
    EXPECT_EQ (restored->getParams().midiMap.getParameterId (74), ids::filtercutoff);
    EXPECT_EQ (restored->getParams().programName.get(), "Edited");

    const auto a = render (*original);
    const auto b = render (*restored);
    // This guards against a comparison that passes only because both renders are silent.
    ASSERT_GT (a.getMagnitude (0, a.getNumSamples()), 0.01f) << "the phrase must sound";
    // Equality is exact, with no tolerance: the restore must reproduce every sample of both
    // channels.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << "channel " << ch << " sample " << i;

    // The tuning travelled too: a note a quarter tone up sounds different from an untuned instance.
    auto untuned = makeCore (11);
    edit (*untuned);
    // The seed and edits are the same and only the tuning table is reset, so a difference in
    // channel 0 can come only from the tuning.
    untuned->getSynthEngine().getEngineState().tuningTable.reset();
    const auto c = render (*untuned);
    float difference = 0.0f;
    for (int i = 0; i < a.getNumSamples(); ++i)
        difference = std::max (difference, std::abs (a.getSample (0, i) - c.getSample (0, i)));
    EXPECT_GT (difference, 0.01f);
}

TEST (KivCoreHostInterface, ForeignTruncatedOrEmptyBlocksRestoreNothing)
{
    auto core = makeCore();
    edit (*core);
    const auto before = stateOf (*core);

    std::vector<juce::MemoryBlock> blocks;
    // Each block is damaged in a different way: cut mid-text, header only, shorter than the
    // header, wrong magic, a length field far beyond the data, a valid JUCE XML block with a
    // different root, and random bytes.
    blocks.emplace_back (before.getData(), before.getSize() / 2); // cut mid-document
    blocks.emplace_back (before.getData(), 8);                    // header only
    blocks.emplace_back (before.getData(), 3);
    {
        juce::MemoryBlock foreign (before);
        std::memcpy (foreign.getData(), "VC3!", 4);
        blocks.push_back (foreign);
    }
    {
        juce::MemoryBlock lying (before); // claims more text than the block holds
        const juce::uint32 length = 0x7fffffff;
        std::memcpy (static_cast<char*> (lying.getData()) + 4, &length, 4);
        lying.setSize (before.getSize() / 3);
        blocks.push_back (lying);
    }
    {
        juce::MemoryBlock otherDocument;
        juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("program"), otherDocument);
        blocks.push_back (otherDocument);
    }
    {
        juce::MemoryBlock noise (4096);
        juce::Random random (5);
        random.fillBitsRandomly (noise.getData(), noise.getSize());
        blocks.push_back (noise);
    }

    auto fresh = makeCore();
    const auto freshState = stateOf (*fresh);
    // No rejected block may change the fresh instance's state text. The failure message names each
    // block by its size.
    for (const auto& block : blocks)
    {
        fresh->setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (textOf (stateOf (*fresh)), textOf (freshState)) << "block of " << block.getSize() << " bytes";
    }
    // A null pointer with size 0, and a valid pointer with size 0, are both ignored.
    fresh->setStateInformation (nullptr, 0);
    fresh->setCurrentProgramStateInformation (before.getData(), 0);
    EXPECT_EQ (textOf (stateOf (*fresh)), textOf (freshState));

    // The per-program restore path accepts the same block as setStateInformation and reproduces
    // the edited state.
    fresh->setCurrentProgramStateInformation (before.getData(), (int) before.getSize());
    EXPECT_EQ (textOf (stateOf (*fresh)), textOf (before));
}

TEST (KivCoreHostInterface, NoteExpressionEventsReachTheFrontEnd)
{
    auto core = makeCore();
    auto& mpe = core->getMpeProcessor();
    // parameterChanged only records the switch. applyPendingModeChange carries it out here without
    // rendering a block.
    mpe.parameterChanged (ids::mpeEnabled, 1.0f);
    mpe.applyPendingModeChange();

    // Of the pairs tried, only (0, 4) is reported as supported.
    EXPECT_TRUE (core->supportsDirectEvent (0, 4));
    EXPECT_FALSE (core->supportsDirectEvent (0, 5));

    NoteExpressionCapabilities::NoteExpressionEvent event;
    // header.size is set to the size of the whole event, because handleDirectEvent receives only
    // the header.
    event.header.size = sizeof (event);
    event.expressionId = NoteExpressionCapabilities::tuning;
    event.key = 64;
    event.value = 2.0;
    core->handleDirectEvent (event.header, 0);
    EXPECT_FLOAT_EQ (mpe.getNote (64).pitchTarget, 2.0f);

    // Key 500 lies outside 0..127 and addresses no note, so key 64 keeps its earlier value of 2.
    event.key = 500;
    event.value = 9.0;
    core->handleDirectEvent (event.header, 0);
    EXPECT_FLOAT_EQ (mpe.getNote (64).pitchTarget, 2.0f);
}
