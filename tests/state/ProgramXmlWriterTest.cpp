/*
 * Tests the document the writer builds from ProgramStateParts. The checks cover a golden file for
 * a fully populated state, a byte-identical write-read-write round trip, the exact layout written
 * for a default state, number formatting, tag cleaning, program naming and MIDI map order. A last
 * test checks that tags stay with their own preset while another thread loads presets. defineState
 * is shared by the golden and round-trip tests, so changing it means regenerating the golden file.
 */
#include "ProgramStateFixture.h"

#include <atomic>
#include <thread>

#include "processor/ParameterIds.h"

namespace ids = ParameterIds;

namespace
{
// Set REGENERATE_GOLDEN=1 to rewrite the expected documents from the current writer; review the diff.
bool regenerateGolden()
{
    // Any non-empty value turns regeneration on, not only 1.
    return juce::SystemStats::getEnvironmentVariable ("REGENERATE_GOLDEN", {}).isNotEmpty();
}

juce::File goldenFile (const juce::String& name)
{
    // The golden directory is resolved from __FILE__, the path this source was compiled from, so
    // the source tree must be present at that path when the tests run.
    return juce::File (__FILE__).getSiblingFile ("golden").getChildFile (name);
}

/** A state with something in every part of the document. */
void defineState (ProgramStateParts& parts)
{
    // The author and description contain an ampersand, quotes and angle brackets, so the golden
    // text shows how the writer escapes them. The tags mix a case duplicate, an empty entry and a
    // blank one to exercise cleaning.
    auto metadata = parts.params.currentPresetMetadata.get();
    metadata.author = "Ada & Co";
    metadata.description = "Warm \"round\" pad <test>";
    metadata.soundbank = "Factory";
    metadata.tags = juce::StringArray{ "Pad", "pad", "", "  ", "Warm" };
    parts.params.currentPresetMetadata.set (metadata);

    parts.params.programName.set ("Glass Pad");
    parts.params.currentPresetPath.set ("/presets/Factory/Glass Pad.plumora");

    parts.set (ids::filtercutoff, 0.69200003f);
    parts.set (ids::filterresonance, 0.45f);
    parts.set (ids::maxpoly, 1.0f);
    parts.set (ids::keytranspose, 14.0f / 24.0f);
    parts.set (ids::lfowaveform, 0.75f);
    parts.set (ids::reverbDryWet, 0.3f);
    parts.set (ids::delayTime, 0.001f);
    parts.set (ids::unsionospread, 0.05f);
    parts.set (ids::paramfxlock, 1.0f); // never stored

    parts.tuning.name.set ("Stretched");
    // Every pitch is its note times 1.01, so no pitch matches equal temperament.
    for (int note = 0; note < TuningTable::numNotes; ++note)
        parts.tuning.pitches[(size_t) note] = (float) note * 1.01f;

    parts.voiceTunings.items[0].setCutoff (0.4f);
    parts.voiceTunings.items[2].setPan (0.0f);
    parts.voiceTunings.items[5].setRelease (0.6f);

    parts.mpeSettings.rise = 0.2f;
    parts.mpeSettings.fall = 0.7f;
    parts.mpeSettings.bipolarTimbre = false;
    parts.mpeSettings.pressureScale = 0.5f;

    parts.params.midiMap.setParameterId (0, ids::volume);
    parts.params.midiMap.setParameterId (1, ids::modulation);
    parts.params.midiMap.setParameterId (74, ids::filtercutoff);
    parts.params.midiMap.setParameterId (127, ids::midilearn);
}
} // namespace

TEST (ProgramXmlWriter, DefinedStateMatchesTheGoldenDocument)
{
    ProgramStateParts parts;
    defineState (parts);
    const auto text = documentText (parts.write());

    const auto golden = goldenFile ("defined-state.xml");
    if (regenerateGolden())
    {
        // After regenerating, the test still falls through to the comparison, which then passes
        // trivially on that run.
        ASSERT_TRUE (golden.getParentDirectory().createDirectory() && golden.replaceWithText (text, false, false, "\n"));
    }

    ASSERT_TRUE (golden.existsAsFile()) << golden.getFullPathName();
    EXPECT_EQ (text, golden.loadFileAsString());
}

TEST (ProgramXmlWriter, WriteReadWriteIsByteIdentical)
{
    ProgramStateParts first;
    defineState (first);
    const auto written = first.write();

    ProgramStateParts second;
    // second starts from defaults and receives only what the document carries. Equal text
    // therefore shows that, for this state, the writer stores everything the reader restores.
    second.read (&written);
    const auto rewritten = second.write();

    EXPECT_EQ (documentText (written), documentText (rewritten));

    // The host's block carries the same text on one line.
    juce::MemoryBlock a, b;
    juce::AudioProcessor::copyXmlToBinary (written, a);
    juce::AudioProcessor::copyXmlToBinary (rewritten, b);
    EXPECT_EQ (a, b);
}

// A default state writes curprogram 0 and then version 8 on the root, a programs element with
// exactly one program, and an empty midimap. The program holds path and programname Startup, then
// host parameters in getParameters order without paramfxlock. Its children are tuningtable,
// voicetunings and MpeSettings.
TEST (ProgramXmlWriter, BareStateWritesOnlyWhatThereIs)
{
    ProgramStateParts parts;
    const auto root = parts.write();

    EXPECT_EQ (root.getTagName(), "kiv");
    ASSERT_EQ (root.getNumAttributes(), 2);
    EXPECT_EQ (root.getAttributeName (0), "curprogram");
    EXPECT_EQ (root.getStringAttribute ("curprogram"), "0");
    EXPECT_EQ (root.getAttributeName (1), "version");
    EXPECT_EQ (root.getStringAttribute ("version"), "8");

    ASSERT_EQ (root.getNumChildElements(), 2);
    EXPECT_EQ (root.getChildElement (0)->getTagName(), "programs");
    const auto* midimap = root.getChildElement (1);
    EXPECT_EQ (midimap->getTagName(), "midimap");
    EXPECT_EQ (midimap->getNumChildElements(), 0);

    const auto* program = root.getChildElement (0)->getChildElement (0);
    ASSERT_NE (program, nullptr);
    EXPECT_EQ (root.getChildElement (0)->getNumChildElements(), 1);
    EXPECT_EQ (program->getAttributeName (0), "path");
    EXPECT_EQ (program->getAttributeName (1), "programname");
    EXPECT_EQ (program->getStringAttribute ("programname"), "Startup");

    // 73 parameters follow, in the host layout's order, without the effect lock.
    ASSERT_EQ (program->getNumAttributes(), 2 + 73);
    int attribute = 2;
    for (auto* parameter : parts.owner.getParameters())
    {
        const auto& id = dynamic_cast<juce::AudioProcessorParameterWithID&> (*parameter).paramID;
        if (id == ids::paramfxlock)
            continue;
        EXPECT_EQ (program->getAttributeName (attribute++), id);
    }
    EXPECT_FALSE (program->hasAttribute (ids::paramfxlock));
    // Pitchwheel, the preset steps, midilock and panic are never stored in a program.
    for (auto* hostless : { &ids::pitchwheel, &ids::presetup, &ids::presetdown, &ids::midilock, &ids::panic })
        EXPECT_FALSE (program->hasAttribute (*hostless)) << *hostless;

    const juce::StringArray children{ "tuningtable", "voicetunings", "MpeSettings" };
    ASSERT_EQ (program->getNumChildElements(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (program->getChildElement (i)->getTagName(), children[i]);

    const auto* table = program->getChildElement (0);
    ASSERT_EQ (table->getNumChildElements(), 128);
    for (int note = 0; note < 128; ++note)
        EXPECT_EQ (table->getChildElement (note)->getStringAttribute ("tuning"), juce::String (note) + ".0");

    const auto* sets = program->getChildElement (1);
    ASSERT_EQ (sets->getNumChildElements(), 6);
    for (auto* set : sets->getChildIterator())
    {
        ASSERT_EQ (set->getNumAttributes(), 6);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ (set->getAttributeValue (i), "0.5");
    }

    const auto* mpe = program->getChildElement (2);
    const juce::StringArray mpeNames{ "crossfade1", "crossfade2", "rise", "fall", "bipolarTimbre", "pressureScale" };
    // rise and fall default to the float 0.1, which is written with the digits of its value
    // widened to double.
    const juce::StringArray mpeValues{ "1.0", "0.0", "0.1000000014901161", "0.1000000014901161", "1", "1.0" };
    ASSERT_EQ (mpe->getNumAttributes(), 6);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (mpe->getAttributeName (i), mpeNames[i]);
        EXPECT_EQ (mpe->getAttributeValue (i), mpeValues[i]);
    }
}

TEST (ProgramXmlWriter, NumbersAreTheExactWidenedFloats)
{
    ProgramStateParts parts;
    struct Case
    {
        float value;
        const char* text;
    };
    const Case cases[] = { { 0.69200003f, "0.6920000314712524" }, { 0.692f, "0.6919999718666077" }, { 0.45f, "0.449999988079071" }, { 0.0f, "0.0" }, { 1.0f, "1.0" } };

    for (const auto& c : cases)
    {
        parts.set (ids::volume, c.value);
        const auto root = parts.write();
        const auto* program = root.getChildByName ("programs")->getChildByName ("program");
        const auto text = program->getStringAttribute (ids::volume);
        EXPECT_EQ (text, c.text);
        EXPECT_EQ (static_cast<float> (text.getDoubleValue()), c.value) << "reads back to the same float";
    }

    parts.tuning.pitches[5] = 12.0f;
    parts.tuning.pitches[6] = 61.5f;
    const auto root = parts.write();
    const auto* table = root.getChildByName ("programs")->getChildByName ("program")->getChildByName ("tuningtable");
    EXPECT_EQ (table->getChildElement (5)->getStringAttribute ("tuning"), "12.0");
    EXPECT_EQ (table->getChildElement (6)->getStringAttribute ("tuning"), "61.5");
}

// Writing drops empty and blank tags and case-insensitive duplicates, keeping the first spelling,
// and joins the rest with spaces. The cleaned list is stored back into the current metadata. An
// empty list writes no tags attribute. A list of only empty tags writes an empty attribute once;
// after cleaning it is empty and is not written again.
TEST (ProgramXmlWriter, TagsAreCleanedInPlace)
{
    struct Case
    {
        juce::StringArray tags;
        bool hasAttribute;
        const char* written;
        juce::StringArray storedAfter;
    };
    const Case cases[] = {
        { {}, false, "", {} },
        { { "" }, true, "", {} },
        { { "Bass", "bass", "", "Lead" }, true, "Bass Lead", { "Bass", "Lead" } },
        { { " ", "Keys", "KEYS", "keys" }, true, "Keys", { "Keys" } },
    };

    for (const auto& c : cases)
    {
        ProgramStateParts parts;
        auto metadata = parts.params.currentPresetMetadata.get();
        metadata.tags = c.tags;
        parts.params.currentPresetMetadata.set (metadata);

        const auto root = parts.write();
        EXPECT_EQ (root.hasAttribute ("tags"), c.hasAttribute) << c.tags.joinIntoString ("|");
        EXPECT_EQ (root.getStringAttribute ("tags"), c.written);
        EXPECT_EQ (parts.params.currentPresetMetadata.get().tags, c.storedAfter);

        EXPECT_FALSE (parts.write().hasAttribute ("tags") && c.storedAfter.isEmpty()) << "a cleaned-out list is not written again";
    }
}

// A name passed to write replaces programname in the document and in programName itself.
TEST (ProgramXmlWriter, PresetNameBecomesTheProgramName)
{
    ProgramStateParts parts;
    parts.params.programName.set ("Old");

    EXPECT_EQ (parts.write().getChildByName ("programs")->getChildByName ("program")->getStringAttribute ("programname"), "Old");
    EXPECT_EQ (parts.write ("Brass 2").getChildByName ("programs")->getChildByName ("program")->getStringAttribute ("programname"), "Brass 2");
    EXPECT_EQ (parts.params.programName.get(), "Brass 2");
}

// Entries are written in controller order, not in the order they were mapped. Each one is a map
// element whose first attribute is param.
TEST (ProgramXmlWriter, MidiMapEntriesInControllerOrder)
{
    ProgramStateParts parts;
    parts.params.midiMap.setParameterId (74, ids::filtercutoff);
    parts.params.midiMap.setParameterId (1, ids::dcolfovalue);
    parts.params.midiMap.setParameterId (0, ids::volume);

    const auto root = parts.write();
    const auto* map = root.getChildByName ("midimap");
    ASSERT_EQ (map->getNumChildElements(), 3);
    const int controllers[] = { 0, 1, 74 };
    const juce::String params[] = { ids::volume, ids::dcolfovalue, ids::filtercutoff };
    for (int i = 0; i < 3; ++i)
    {
        const auto* entry = map->getChildElement (i);
        EXPECT_EQ (entry->getTagName(), "map");
        EXPECT_EQ (entry->getAttributeName (0), "param");
        EXPECT_EQ (entry->getStringAttribute ("param"), params[i]);
        EXPECT_EQ (entry->getStringAttribute ("controllernumber"), juce::String (controllers[i]));
    }
}

// A preset loaded on one thread while another writes the state: the written document and the stored
// record keep each preset's own tags, never the other's.
TEST (ProgramXmlWriter, APresetLoadedDuringAWriteKeepsItsOwnTags)
{
    // The writer thread checks each document it produces: author A must come with tags a, after
    // its duplicate and empty tags are cleaned, and B with b. The main thread alternates records a
    // and b with random spins in between, and a stored B record must never hold tags other than b.
    ProgramStateParts parts;
    std::atomic<bool> running{ true };
    std::atomic<int> writes{ 0 }, mixedDocuments{ 0 };
    std::thread writer ([&]
                        {
        while (running.load())
        {
            const auto root = parts.write();
            const auto author = root.getStringAttribute ("author");
            const auto tags = root.getStringAttribute ("tags");
            if ((author == "A" && tags != "a") || (author == "B" && tags != "b"))
                ++mixedDocuments;
            ++writes;
        } });

    PresetMetadata a, b;
    a.author = "A";
    a.tags = juce::StringArray{ "a", "a", "" };
    b.author = "B";
    b.tags = juce::StringArray{ "b" };
    auto pause = [] (int spins)
    {
        // volatile keeps the compiler from removing the empty spin loop.
        for (volatile int i = 0; i < spins;)
            i = i + 1;
    };

    // The loads land at every point of the writes, which take far longer than a load.
    int mixedRecords = 0;
    juce::Random random (3);
    // The loop ends after 1000 writes or two million load pairs, whichever comes first, so it
    // finishes even if the writer thread makes little progress.
    for (int i = 0; writes.load() < 1000 && i < 2000000; ++i)
    {
        parts.params.currentPresetMetadata.set (a);
        pause (random.nextInt (400));
        parts.params.currentPresetMetadata.set (b);
        pause (random.nextInt (400));
        const auto stored = parts.params.currentPresetMetadata.get();
        if (stored.author == "B" && stored.tags != juce::StringArray{ "b" })
            ++mixedRecords;
    }
    running = false;
    writer.join();

    EXPECT_EQ (mixedRecords, 0);
    EXPECT_EQ (mixedDocuments.load(), 0);
}
