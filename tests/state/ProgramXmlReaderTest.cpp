/*
 * Tests the program reader by feeding hand-made XML through ProgramStateParts and checking each
 * part of the state afterwards: parameters, tuning table, voice calibration sets, MPE settings,
 * MIDI map, program name and preset metadata. Most documents come from document(), which wraps a
 * program body in the root and programs elements. They are loaded with parts.read, which takes a
 * string, an element pointer, or a string plus a preset name. Several tests set a part's lock flag
 * first and check that a load leaves that part alone. Table-driven tests build a fresh
 * ProgramStateParts for each row, so no state carries over between rows.
 */
#include "ProgramStateFixture.h"

#include "engine/KivRandom.h"
#include "processor/ParameterIds.h"

namespace ids = ParameterIds;

namespace
{
// programAttributes become the program element's attributes, which is where parameters and
// programname live. afterPrograms is placed between the programs element and the closing root tag,
// which is where a midimap sits. With all defaults, document ("") gives <kiv
// version="8"><programs><program ></program></programs></kiv>.
juce::String document (const juce::String& programBody, const juce::String& rootAttributes = "version=\"8\"",
                       const juce::String& programAttributes = {}, const juce::String& afterPrograms = {})
{
    return "<kiv " + rootAttributes + "><programs><program " + programAttributes + ">" + programBody
        + "</program></programs>" + afterPrograms + "</kiv>";
}

// The callback is asked for the attributes of the i-th entry, and entries appear in index order.
// So a callback returning tuning="0" and tuning="2" for indices 0 and 1 yields exactly two
// self-closing entry elements.
juce::String entries (int count, const std::function<juce::String (int)>& attributes)
{
    juce::String text;
    for (int i = 0; i < count; ++i)
        text << "<entry " << attributes (i) << "/>";
    return text;
}

// Action broadcaster messages reach listeners asynchronously, so the message loop runs for 20 ms
// before any listener count is checked.
void deliverMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}
} // namespace

// Only a root named kiv counts. A wrong root name, a bare programs element, a bare program element
// and a null element all leave volume at 0.9 and the author empty. The last read shows that kiv,
// programs and program are matched without regard to case.
TEST (ProgramXmlReader, RootMustBeAProgramDocument)
{
    ProgramStateParts parts;
    parts.set (ids::volume, 0.9f);

    for (auto* text : { "<kivv author=\"x\"><programs><program volume=\"0.1\"/></programs></kivv>",
                        "<programs><program volume=\"0.1\"/></programs>", "<program volume=\"0.1\"/>" })
    {
        parts.read (juce::String (text));
        EXPECT_FLOAT_EQ (parts.value (ids::volume), 0.9f) << text;
        EXPECT_TRUE (parts.params.currentPresetMetadata.get().author.isEmpty()) << text;
    }

    // The cast makes the call resolve to the element-pointer overload of read.
    parts.read (static_cast<const juce::XmlElement*> (nullptr));
    EXPECT_FLOAT_EQ (parts.value (ids::volume), 0.9f);

    parts.read (juce::String ("<KIV author=\"x\"><PROGRAMS><Program volume=\"0.1\"/></PROGRAMS></KIV>"));
    EXPECT_FLOAT_EQ (parts.value (ids::volume), 0.1f);
    EXPECT_EQ (parts.params.currentPresetMetadata.get().author, "x");
}

// curprogram picks which program child is read. Only "1" selects the second of the two programs.
// "2" is past the end, and it falls back to program 0 just like an absent, negative, non-numeric
// or very large value does.
TEST (ProgramXmlReader, CurProgramChoosesTheProgramElement)
{
    struct Case
    {
        const char* curprogram;
        float expectedVolume;
    };
    const Case cases[] = { { nullptr, 0.1f }, { "0", 0.1f }, { "1", 0.2f }, { "2", 0.1f }, { "-1", 0.1f }, { "nan", 0.1f }, { "4294967297", 0.1f }, { "-2147483648", 0.1f } };

    for (const auto& c : cases)
    {
        ProgramStateParts parts;
        const juce::String attributes = c.curprogram != nullptr ? juce::String ("curprogram=\"") + c.curprogram + "\"" : juce::String();
        parts.read ("<kiv version=\"8\" " + attributes + "><programs><program volume=\"0.1\"/><program volume=\"0.2\"/></programs></kiv>");
        EXPECT_FLOAT_EQ (parts.value (ids::volume), c.expectedVolume) << (c.curprogram != nullptr ? c.curprogram : "absent");
    }
}

// A document with no programs element, or with an empty one, changes no parameter and no tuning
// pitch, but the author is read in both cases. The midimap is applied only in the first case,
// because an empty programs element ends the load before the map is reached.
TEST (ProgramXmlReader, DocumentsWithoutProgramsRestoreOnlyMetadataAndMap)
{
    ProgramStateParts parts;
    parts.set (ids::volume, 0.9f);
    parts.tuning.pitches[3] = 40.0f;

    parts.read (juce::String ("<kiv version=\"8\" author=\"A\"><midimap><map param=\"volume\" controllernumber=\"7\"/></midimap></kiv>"));
    EXPECT_EQ (parts.params.currentPresetMetadata.get().author, "A");
    EXPECT_EQ (parts.params.midiMap.getParameterId (7), ids::volume);
    EXPECT_FLOAT_EQ (parts.value (ids::volume), 0.9f);
    EXPECT_FLOAT_EQ (parts.tuning.pitches[3], 40.0f);

    parts.read (juce::String ("<kiv version=\"8\" author=\"B\"><programs/><midimap><map param=\"volume\" controllernumber=\"8\"/></midimap></kiv>"));
    EXPECT_EQ (parts.params.currentPresetMetadata.get().author, "B");
    EXPECT_TRUE (parts.params.midiMap.getParameterId (8).isEmpty()) << "an empty programs element ends the load";
    EXPECT_FLOAT_EQ (parts.value (ids::volume), 0.9f);
}

// The tuningtable element sits in the program body. Its name attribute becomes the table name, and
// a table without a name gives an empty one. Note 100 was set to 3.0 beforehand and must read 100
// again after the five-entry load.
TEST (ProgramXmlReader, TuningTable)
{
    ProgramStateParts parts;
    parts.tuning.pitches[100] = 3.0f;

    // Five entries set notes 0..4; the rest go back to equal temperament. Any child name counts.
    parts.read (document ("<tuningtable name=\"Five\">" + entries (5, [] (int i)
                                                                   { return "tuning=\"" + juce::String (i * 2) + "\""; })
                          + "</tuningtable>"));
    EXPECT_EQ (parts.tuning.name.get(), "Five");
    for (int note = 0; note < 128; ++note)
        EXPECT_FLOAT_EQ (parts.tuning.pitches[(size_t) note], note < 5 ? (float) note * 2.0f : (float) note) << note;

    // An entry without a pitch keeps its note's own; untrusted numbers never reach the table.
    parts.read (document ("<tuningtable>" + entries (12, [] (int i)
                                                     {
                              // Entries 0..6 carry i.5. Entry 7 has no tuning attribute, and
                              // entries 8..11 carry NaN, infinity and magnitudes far beyond 1024.
                              switch (i)
                              {
                                  case 7: return juce::String();
                                  case 8: return juce::String ("tuning=\"nan\"");
                                  case 9: return juce::String ("tuning=\"inf\"");
                                  case 10: return juce::String ("tuning=\"1e300\"");
                                  case 11: return juce::String ("tuning=\"-1e38\"");
                                  default: return "tuning=\"" + juce::String (i) + ".5\"";
                              } })
                          + "</tuningtable>"));
    EXPECT_EQ (parts.tuning.name.get(), "");
    // Entry 6 keeps its parsed 6.5. The missing, NaN and infinite entries leave notes 7..9 at
    // their equal-temperament pitch, where note n holds n.
    EXPECT_FLOAT_EQ (parts.tuning.pitches[6], 6.5f);
    EXPECT_FLOAT_EQ (parts.tuning.pitches[7], 7.0f);
    EXPECT_FLOAT_EQ (parts.tuning.pitches[8], 8.0f);
    EXPECT_FLOAT_EQ (parts.tuning.pitches[9], 9.0f);
    // For the two huge values the test only requires a finite pitch within ±1024 and a finite
    // pitchOf. The exact value is left open.
    for (int note : { 10, 11 })
    {
        const float pitch = parts.tuning.pitches[(size_t) note];
        EXPECT_TRUE (std::isfinite (pitch) && std::abs (pitch) <= 1024.0f) << pitch;
        EXPECT_TRUE (std::isfinite (parts.tuning.pitchOf (note)));
    }

    // More entries than notes: the table takes 128 and nothing is written past it.
    parts.read (document ("<tuningtable>" + entries (300, [] (int i)
                                                     { return "tuning=\"" + juce::String (i + 1) + "\""; })
                          + "</tuningtable>"));
    // Entry i holds i + 1, so note 0 reads 1 and note 127 reads 128. Entries 128..299 are dropped.
    EXPECT_FLOAT_EQ (parts.tuning.pitches[0], 1.0f);
    EXPECT_FLOAT_EQ (parts.tuning.pitches[127], 128.0f);

    // No table at all: equal temperament.
    parts.read (document ({}));
    // An empty body has no tuningtable, so note 0 returns to 0 after the previous load set it to
    // 1.
    EXPECT_FLOAT_EQ (parts.tuning.pitches[0], 0.0f);
}

// With tuning.locked set, a load keeps the table name and every pitch. It also keeps the
// mtsEnabled parameter at 1 even though the program stores 0. Note 0 staying 0 shows the
// document's single entry was not applied.
TEST (ProgramXmlReader, TuningLockKeepsTableNameAndMicrotuningSwitch)
{
    ProgramStateParts parts;
    parts.tuning.name.set ("Mine");
    parts.tuning.pitches[60] = 61.0f;
    parts.set (ids::mtsEnabled, 1.0f);
    parts.tuning.locked = true;

    parts.read (document ("<tuningtable name=\"Theirs\"><entry tuning=\"1\"/></tuningtable>", "version=\"8\"", "mtsEnabled=\"0\""));
    EXPECT_EQ (parts.tuning.name.get(), "Mine");
    EXPECT_FLOAT_EQ (parts.tuning.pitches[60], 61.0f);
    EXPECT_FLOAT_EQ (parts.tuning.pitches[0], 0.0f);
    EXPECT_FLOAT_EQ (parts.value (ids::mtsEnabled), 1.0f);
}

// The voicetunings children fill calibration sets 0, 1 and 2 in order, whatever their tag name;
// the second child is named a. An attribute missing from a child defaults to 0.5, as set 1's
// cutoff shows. The cutoffOffset and gains are fixed expectations for cutoff 0.25 and pan 0.
TEST (ProgramXmlReader, CalibrationSets)
{
    ProgramStateParts parts;
    parts.voiceTunings.items[4].setCutoff (0.9f);
    parts.voiceTunings.items[4].active = true;

    parts.read (document ("<voicetunings><voicetuning cutoff=\"0.25\" pan=\"0\"/><a detune=\"0.75\"/>"
                          "<voicetuning attack=\"nan\" decay=\"5\" release=\"-inf\" pan=\"1e9\"/></voicetunings>"));

    const auto& sets = parts.voiceTunings.items;
    EXPECT_FLOAT_EQ (sets[0].cutoff, 0.25f);
    EXPECT_FLOAT_EQ (sets[0].cutoffOffset, -0.0625f);
    EXPECT_FLOAT_EQ (sets[0].leftGain, 4.0f / 3.0f);
    EXPECT_FLOAT_EQ (sets[0].rightGain, 0.0f);
    EXPECT_FLOAT_EQ (sets[1].detune, 0.75f);
    EXPECT_FLOAT_EQ (sets[1].cutoff, 0.5f);

    // Out-of-range and non-finite values are held in 0..1 or fall back to neutral, so no gain or
    // factor leaves its designed range.
    EXPECT_FLOAT_EQ (sets[2].attack, 0.5f);
    // Decay 5 is clamped to 1 rather than reset. NaN attack and negative-infinite release fall
    // back to 0.5. Pan 1e9 clamps to 1, which gives a left gain of 0.
    EXPECT_FLOAT_EQ (sets[2].decay, 1.0f);
    EXPECT_FLOAT_EQ (sets[2].release, 0.5f);
    EXPECT_FLOAT_EQ (sets[2].pan, 1.0f);
    EXPECT_FLOAT_EQ (sets[2].leftGain, 0.0f);
    EXPECT_FLOAT_EQ (sets[2].decayFactor, 1.5f);

    // Sets past the last child return to cutoff 0.5, zero offset and inactive. This includes set
    // 4, which was active with cutoff 0.9 before the load.
    for (size_t i = 3; i < 6; ++i)
    {
        EXPECT_FLOAT_EQ (sets[i].cutoff, 0.5f) << i;
        EXPECT_FLOAT_EQ (sets[i].cutoffOffset, 0.0f) << i;
        EXPECT_FALSE (sets[i].active) << i;
    }

    // No calibration in the program: a gentle random scatter, pan neutral.
    KivRandom::seed (1234);
    // KivRandom was seeded just before, so the scatter is repeatable. Every value of every set
    // must lie in 0.4..0.6, and pan must stay exactly 0.5.
    parts.read (document ({}));
    bool anyMoved = false;
    for (const auto& set : sets)
    {
        for (float v : { set.cutoff.load(), set.detune.load(), set.attack.load(), set.decay.load(), set.release.load() })
        {
            EXPECT_GE (v, 0.4f);
            EXPECT_LE (v, 0.6f);
            // anyMoved tells a real scatter apart from simply resetting every value to 0.5, which
            // would also pass the range checks.
            anyMoved = anyMoved || v != 0.5f;
        }
        EXPECT_FLOAT_EQ (set.pan, 0.5f);
    }
    EXPECT_TRUE (anyMoved);

    // Locked: nothing changes, whatever the program holds.
    parts.voiceTunings.items[0].setCutoff (0.1f);
    // With voiceTunings.locked set, set 0's cutoff of 0.1 must survive both a stored set of 0.9
    // and the random scatter for a program without sets.
    parts.voiceTunings.locked = true;
    parts.read (document ("<voicetunings><voicetuning cutoff=\"0.9\"/></voicetunings>"));
    EXPECT_FLOAT_EQ (sets[0].cutoff, 0.1f);
    parts.read (document ({}));
    EXPECT_FLOAT_EQ (sets[0].cutoff, 0.1f);
}

// Each unlocked load posts one message to the broadcaster's listeners, even when the program has
// no MpeSettings. Attributes missing from MpeSettings take their defaults, so crossfade2 becomes 0
// and masterBendRange drops from 7 to 1. bendScale keeps the 3.0 it held.
TEST (ProgramXmlReader, MpeSettingsAndTheirAnnouncement)
{
    ProgramStateParts parts;
    StateChangedCounter counter;
    parts.broadcaster.addActionListener (&counter);
    parts.mpeSettings.masterBendRange = 7;
    parts.mpeSettings.bendScale = 3.0f;

    parts.read (document ("<MpeSettings crossfade1=\"0.25\" rise=\"0.2\" fall=\"0.7\" bipolarTimbre=\"0\" pressureScale=\"0.5\"/>"));
    EXPECT_FLOAT_EQ (parts.mpeSettings.crossfade1, 0.25f);
    EXPECT_FLOAT_EQ (parts.mpeSettings.crossfade2, 0.0f);
    EXPECT_FLOAT_EQ (parts.mpeSettings.rise, 0.2f);
    EXPECT_FLOAT_EQ (parts.mpeSettings.fall, 0.7f);
    EXPECT_FALSE (parts.mpeSettings.bipolarTimbre);
    EXPECT_FLOAT_EQ (parts.mpeSettings.pressureScale, 0.5f);
    EXPECT_EQ (parts.mpeSettings.masterBendRange, 1);
    EXPECT_FLOAT_EQ (parts.mpeSettings.bendScale, 3.0f) << "the bend scale is never loaded";
    deliverMessages();
    EXPECT_EQ (counter.count, 1);

    // Without settings in the program: the defaults, and still the announcement.
    parts.read (document ({}));
    EXPECT_FLOAT_EQ (parts.mpeSettings.crossfade1, 1.0f);
    EXPECT_FLOAT_EQ (parts.mpeSettings.rise, 0.1f);
    EXPECT_TRUE (parts.mpeSettings.bipolarTimbre);
    deliverMessages();
    EXPECT_EQ (counter.count, 2);

    // Untrusted numbers: held in 0..1 or back to the default.
    parts.read (document ("<MpeSettings crossfade1=\"nan\" crossfade2=\"5\" rise=\"-inf\" fall=\"-3\" pressureScale=\"1e999\"/>"));
    EXPECT_FLOAT_EQ (parts.mpeSettings.crossfade1, 1.0f);
    EXPECT_FLOAT_EQ (parts.mpeSettings.crossfade2, 1.0f);
    EXPECT_FLOAT_EQ (parts.mpeSettings.rise, 0.1f);
    EXPECT_FLOAT_EQ (parts.mpeSettings.fall, 0.0f);
    EXPECT_FLOAT_EQ (parts.mpeSettings.pressureScale, 1.0f);

    // Locked: settings stay and nothing is announced.
    parts.mpeSettings.rise = 0.9f;
    parts.mpeSettingsLocked = true;
    // Messages still pending from the earlier loads are delivered before the count is taken, so
    // only the locked load could change it.
    deliverMessages();
    const auto before = counter.count;
    parts.read (document ("<MpeSettings rise=\"0.2\"/>"));
    deliverMessages();
    EXPECT_FLOAT_EQ (parts.mpeSettings.rise, 0.9f);
    EXPECT_EQ (counter.count, before);

    parts.broadcaster.removeActionListener (&counter);
}

// Each row starts with five controllers mapped to adsrattack and loads a single map entry. The
// named controller must then hold the expected id, or still hold adsrattack for "-", and the other
// four must keep adsrattack.
TEST (ProgramXmlReader, MidiMapEntries)
{
    struct Case
    {
        const char* version;
        const char* entry;
        int controller;
        const char* expected; // what that controller maps afterwards ("-" = what it held before)
    };
    // In version 8, param is an id matched case-sensitively. An unknown id clears the controller
    // to empty instead of leaving it alone. A missing controllernumber means 0, numbers outside
    // 0..127 are ignored, and an empty or missing param is ignored. Below version 8, which
    // includes 7.9 and nan, param is a number: 10 reads as filtercutoff and 58 as presetdown. The
    // numbers 0, 59, negative or huge ones, and names are ignored, and controllers 0 and 6 are
    // refused.
    const Case cases[] = {
        { "8", "param=\"volume\" controllernumber=\"0\"", 0, "volume" },
        { "8", "param=\"volume\" controllernumber=\"127\"", 127, "volume" },
        { "8", "param=\"volume\"", 0, "volume" },
        { "8", "param=\"\" controllernumber=\"20\"", 20, "-" },
        { "8", "controllernumber=\"20\"", 20, "-" },
        { "8", "param=\"volume\" controllernumber=\"128\"", 20, "-" },
        { "8", "param=\"volume\" controllernumber=\"-1\"", 20, "-" },
        { "8", "param=\"volume\" controllernumber=\"4294967316\"", 20, "-" },
        { "8", "param=\"volume\" controllernumber=\"-2147483648\"", 20, "-" },
        { "8", "param=\"noSuchParameter\" controllernumber=\"20\"", 20, "" },
        { "8", "param=\"VOLUME\" controllernumber=\"20\"", 20, "" },
        { "8", "param=\"midilearn\" controllernumber=\"20\"", 20, "midilearn" },
        { "7", "param=\"10\" controllernumber=\"74\"", 74, "filtercutoff" },
        { "7", "param=\"58\" controllernumber=\"20\"", 20, "presetdown" },
        { "7", "param=\"10\" controllernumber=\"6\"", 6, "-" },
        { "7", "param=\"10\" controllernumber=\"0\"", 0, "-" },
        { "7", "param=\"10\" controllernumber=\"128\"", 20, "-" },
        { "7", "param=\"10\"", 20, "-" },
        { "7", "param=\"0\" controllernumber=\"20\"", 20, "-" },
        { "7", "param=\"59\" controllernumber=\"20\"", 20, "-" },
        { "7", "param=\"-4\" controllernumber=\"20\"", 20, "-" },
        { "7", "param=\"4294967306\" controllernumber=\"20\"", 20, "-" },
        { "7", "param=\"10\" controllernumber=\"4294967370\"", 74, "-" },
        { "7", "param=\"volume\" controllernumber=\"20\"", 20, "-" },
        { "7.9", "param=\"10\" controllernumber=\"20\"", 20, "filtercutoff" },
        { "nan", "param=\"10\" controllernumber=\"20\"", 20, "filtercutoff" },
    };

    for (const auto& c : cases)
    {
        ProgramStateParts parts;
        auto& map = parts.params.midiMap;
        for (int controller : { 0, 6, 20, 74, 127 })
            map.setParameterId (controller, ids::adsrattack);

        parts.read ("<kiv version=\"" + juce::String (c.version) + "\"><midimap><map " + c.entry + "/></midimap></kiv>");

        // "-" stands for the prior adsrattack mapping, so only that marker is translated before
        // comparing.
        const juce::String expected = juce::String (c.expected) == "-" ? ids::adsrattack : juce::String (c.expected);
        EXPECT_EQ (map.getParameterId (c.controller), expected) << "version " << c.version << ": " << c.entry;
        for (int controller : { 0, 6, 20, 74, 127 })
        {
            if (controller != c.controller)
            {
                EXPECT_EQ (map.getParameterId (controller), ids::adsrattack) << "version " << c.version << ": " << c.entry;
            }
        }
    }
}

// With midilock at 1, a read given a preset name keeps the whole map and takes that name as the
// program name. A read without a name applies the document's map. Only the mentioned controller 20
// changes there, while 21 keeps adsrdecay.
TEST (ProgramXmlReader, MidiLockKeepsTheMapOnPresetLoadsOnly)
{
    const auto text = document ({}, "version=\"8\"", {}, "<midimap><map param=\"volume\" controllernumber=\"20\"/></midimap>");

    ProgramStateParts parts;
    parts.params.midiMap.setParameterId (20, ids::adsrattack);
    parts.params.midiMap.setParameterId (21, ids::adsrdecay);
    parts.set (ids::midilock, 1.0f);

    parts.read (text, "Some Preset");
    EXPECT_EQ (parts.params.midiMap.getParameterId (20), ids::adsrattack);
    EXPECT_EQ (parts.params.programName.get(), "Some Preset");

    parts.read (text);
    EXPECT_EQ (parts.params.midiMap.getParameterId (20), ids::volume);
    EXPECT_EQ (parts.params.midiMap.getParameterId (21), ids::adsrdecay) << "entries not mentioned stay";
}

// Without a name argument, the program's programname attribute is used. A name argument wins over
// the document.
TEST (ProgramXmlReader, HostRestoreAndPresetLoadNameTheProgramDifferently)
{
    ProgramStateParts parts;
    parts.read (document ({}, "version=\"8\"", "programname=\"From Document\""));
    EXPECT_EQ (parts.params.programName.get(), "From Document");
    parts.read (document ({}, "version=\"8\"", "programname=\"From Document\""), "File Name");
    EXPECT_EQ (parts.params.programName.get(), "File Name");
}

// Each row loads one document and checks the listed parameters, then the controller's mapping,
// where an empty mapped value means unmapped. The converted numbers are fixed expectations of the
// test.
TEST (ProgramXmlReader, OlderVersionsConvert)
{
    // One row per hand-made document: what it stores, and what the parameters must read afterwards.
    struct Case
    {
        const char* rootVersion; // nullptr: no version attribute (read as 1.0)
        const char* program;
        const char* map;
        std::vector<std::pair<juce::String, float>> expected;
        int controller;
        const char* mapped;
    };

    // arpspecialmode is rescaled only up to version 1.0, where a missing version counts as 1.0.
    // lforate changes at 3.0 and below, but only when lfotriggermode is 0. arprate changes only in
    // the version 4 row with arpsyncenabled 1. Numbered map entries appear in versions below 8 and
    // are read as numbers there.
    const Case cases[] = {
        { nullptr, "arpspecialmode=\"0.5\"", "param=\"36\" controllernumber=\"30\"", { { ids::arpspecialmode, 0.33333334f } }, 30, "arprate" },
        { "1.0", "arpspecialmode=\"1.0\" lfotriggermode=\"0\" lforate=\"0.5\"", "param=\"16\" controllernumber=\"7\"", { { ids::arpspecialmode, 0.6666666f }, { ids::lforate, 1.0f } }, 7, "volume" },
        { "1.1", "arpspecialmode=\"0.5\"", "", { { ids::arpspecialmode, 0.5f } }, 7, "" },
        { "3.0", "lfotriggermode=\"0\" lforate=\"0.5\"", "", { { ids::lforate, 1.0f } }, 7, "" },
        { "3.0", "lfotriggermode=\"0\" lforate=\"1.0\"", "", { { ids::lforate, 0.58064514f } }, 7, "" },
        { "3.0", "lfotriggermode=\"0\" lforate=\"0\"", "", { { ids::lforate, 0.935483813f } }, 7, "" },
        { "3.0", "lfotriggermode=\"0.5\" lforate=\"0.3\"", "", { { ids::lforate, 0.3f } }, 7, "" },
        { "3.9", "lfotriggermode=\"0\" lforate=\"0.5\"", "", { { ids::lforate, 0.5f } }, 7, "" },
        { "4", "arpsyncenabled=\"1.0\" arprate=\"0.5\" lforate=\"0.5\"", "param=\"10\" controllernumber=\"74\"", { { ids::arprate, 0.64705884f }, { ids::lforate, 0.5f }, { ids::arpsyncenabled, 1.0f } }, 74, "filtercutoff" },
        { "4", "arpsyncenabled=\"0\" arprate=\"0.5\"", "", { { ids::arprate, 0.5f } }, 7, "" },
        { "4", "arprate=\"0.5\"", "", { { ids::arprate, 0.5f } }, 7, "" },
        { "7", "arpsyncenabled=\"1\" arprate=\"0.5\"", "param=\"10\" controllernumber=\"6\"", { { ids::arprate, 0.5f } }, 6, "" },
        { "8", "arpspecialmode=\"0.5\" lfotriggermode=\"0\" lforate=\"0.5\" arpsyncenabled=\"1\" arprate=\"0.5\"", "param=\"filtercutoff\" controllernumber=\"74\"", { { ids::arpspecialmode, 0.5f }, { ids::lforate, 0.5f }, { ids::arprate, 0.5f } }, 74, "filtercutoff" },
    };

    for (const auto& c : cases)
    {
        ProgramStateParts parts;
        const juce::String rootAttributes = c.rootVersion != nullptr ? juce::String ("version=\"") + c.rootVersion + "\"" : juce::String();
        // An empty map column produces no midimap element at all, rather than an empty one.
        const juce::String map = juce::String (c.map).isNotEmpty() ? "<midimap><map " + juce::String (c.map) + "/></midimap>" : juce::String();
        parts.read (document ({}, rootAttributes, c.program, map));

        const auto label = juce::String ("version ") + (c.rootVersion != nullptr ? c.rootVersion : "absent") + ": " + c.program;
        for (const auto& [id, value] : c.expected)
            EXPECT_FLOAT_EQ (parts.value (id), value) << label << " → " << id;
        EXPECT_EQ (parts.params.midiMap.getParameterId (c.controller), juce::String (c.mapped)) << label;
    }
}

TEST (ProgramXmlReader, UntrustedRootNumbers)
{
    // A version that is no finite number reads as the oldest; a huge one as the newest.
    for (auto* version : { "nan", "inf", "-inf", "1e999", "-1e300", "banana" })
    {
        ProgramStateParts parts;
        parts.read (document ({}, juce::String ("version=\"") + version + "\"", "arpspecialmode=\"0.5\""));
        // arpspecialmode staying 0.5 means the input was read as the newest format, and one third
        // means the oldest conversion ran. The check accepts either outcome for every input.
        const auto v = parts.value (ids::arpspecialmode);
        EXPECT_TRUE (v == 0.5f || v == 0.33333334f) << version << " gave " << v;
    }
}

// readPresetMetadata copies only attributes present on the root: author, description, tags, and a
// non-empty soundbank, which also sets soundbankLabel. index and other fields stay. Tags are split
// on single spaces, so doubled or trailing spaces give empty entries. An empty tags attribute
// gives an empty list, while a missing attribute or a null root leaves tags unchanged.
TEST (PresetMetadataReader, DocumentFieldsOnly)
{
    PresetMetadata metadata;
    metadata.index = 3;
    metadata.soundbank = "Folder Bank";
    metadata.soundbankLabel = "Folder Bank";
    metadata.tags = { "" };

    auto root = juce::parseXML ("<kiv author=\"Me\" soundbank=\"\" tags=\"Bass  Dark \" description=\"d\"/>");
    readPresetMetadata (root.get(), metadata);
    EXPECT_EQ (metadata.author, "Me");
    EXPECT_EQ (metadata.soundbank, "Folder Bank");
    EXPECT_EQ (metadata.tags, (juce::StringArray{ "Bass", "", "Dark", "" }));
    EXPECT_EQ (metadata.description, "d");
    EXPECT_EQ (metadata.index, 3);

    root = juce::parseXML ("<kiv soundbank=\"Pads\" tags=\"\"/>");
    readPresetMetadata (root.get(), metadata);
    EXPECT_EQ (metadata.soundbank, "Pads");
    EXPECT_EQ (metadata.soundbankLabel, "Pads");
    EXPECT_TRUE (metadata.tags.isEmpty());
    EXPECT_EQ (metadata.author, "Me");

    metadata.tags = { "keep" };
    root = juce::parseXML ("<kiv/>");
    readPresetMetadata (root.get(), metadata);
    EXPECT_EQ (metadata.tags, (juce::StringArray{ "keep" }));

    readPresetMetadata (nullptr, metadata);
    EXPECT_EQ (metadata.tags, (juce::StringArray{ "keep" }));
}

// Before applying the document, the reader resets the current metadata but keeps index at 9. An
// author, favourite flag or tags from the previous preset therefore do not survive loading a
// document that lacks them.
TEST (ProgramXmlReader, LoadResetsTheCurrentMetadataFirst)
{
    ProgramStateParts parts;
    auto metadata = parts.params.currentPresetMetadata.get();
    metadata.index = 9;
    metadata.author = "Old";
    metadata.isFavourite = true;
    metadata.tags = { "x" };
    parts.params.currentPresetMetadata.set (metadata);

    parts.read (document ({}));
    const auto after = parts.params.currentPresetMetadata.get();
    EXPECT_EQ (after.index, 9);
    EXPECT_TRUE (after.author.isEmpty());
    EXPECT_FALSE (after.isFavourite);
    EXPECT_TRUE (after.tags.isEmpty());

    // Without tags in the document nothing is written back either, so the round trip is stable.
    EXPECT_FALSE (parts.write().hasAttribute ("tags"));
}
