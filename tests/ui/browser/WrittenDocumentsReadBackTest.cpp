// Whatever text reaches a document the product writes, the product reads that document back: a
// character XML 1.0 forbids comes back as U+FFFD, every other character as it was.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>

#include <expat.h>

#include "engine/SynthEngine.h"
#include "engine/TuningTable.h"
#include "processor/KivCore.h"
#include "processor/ParameterIds.h"
#include "state/KivProperties.h"
#include "state/PresetList.h"
#include "state/ProgramDocument.h"
#include "state/TuningFileImport.h"
#include "ui/browser/BrowserTestSupport.h"
#include "ui/browser/PresetChooser.h"
#include "ui/browser/PresetFavourites.h"
#include "ui/browser/PresetFileOperations.h"

namespace
{
struct Awkward
{
    juce::String label, text;
};

juce::String withCharacter (juce::juce_wchar c) { return "Fat Bass " + juce::String::charToString (c) + " v2"; }

/** Each C0 control (NUL ends a JUCE string, so no text holds one), DEL, NEL, the line separator,
    the two noncharacters XML forbids, a character outside the BMP and a long text of them all. */
std::vector<Awkward> awkwardTexts()
{
    std::vector<Awkward> table;
    juce::String all;
    const auto add = [&] (juce::juce_wchar c)
    {
        table.push_back ({ "U+" + juce::String::toHexString ((int) c).paddedLeft ('0', 4), withCharacter (c) });
        all << juce::String::charToString (c) << "x";
    };
    // Covers 0x01 to 0x1f. Tab, line feed and carriage return are among them, and readBack keeps
    // those three as they are.
    for (juce::juce_wchar c = 1; c < 0x20; ++c)
        add (c);
    // XML 1.0 allows DEL, NEL and U+2028, so readBack keeps them. It turns U+FFFE and U+FFFF into
    // U+FFFD. U+1F3B9 is one juce_wchar but takes four bytes in UTF-8.
    for (const juce::juce_wchar c : { 0x7f, 0x85, 0x2028, 0xfffe, 0xffff, 0x1f3b9 })
        add (c);

    juce::String longText;
    // Appends "Pad " and the whole set until the text reaches 20000 characters. This puts it far
    // past the 200-byte limit in fileNameFor.
    while (longText.length() < 20000)
        longText << "Pad " << all;
    // Comes after the 31 control rows and the 6 others, so it is row 37 of 38.
    table.push_back ({ "long", longText });
    return table;
}

/** What a document gives back for the text: written out here, not taken from the product. */
juce::String readBack (const juce::String& text)
{
    juce::String result;
    for (const auto c : text)
    {
        const bool allowed = c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c != 0xfffe && c != 0xffff);
        result += allowed ? c : (juce::juce_wchar) 0xfffd;
    }
    return result;
}

/** A file name holding the text, when the file system takes a name that long. */
juce::String fileNameFor (const Awkward& awkward, int index)
{
    // Texts under 200 UTF-8 bytes name the file as they are. The long row, at index 37, becomes
    // "Long 37".
    return awkward.text.getNumBytesAsUTF8() < 200 ? awkward.text : "Long " + juce::String (index);
}

// Returns the first "program" inside the first "programs" child, or null when either one is
// missing. expectPreset asserts on that null instead of dereferencing it.
const juce::XmlElement* programOf (const juce::XmlElement& root)
{
    const auto* programs = root.getChildByName ("programs");
    return programs != nullptr ? programs->getChildByName ("program") : nullptr;
}

/** The preset as the product reads it, its root and its program's name. */
void expectPreset (const juce::File& file, const juce::String& programName, const juce::String& description)
{
    // Goes through the product's own reader, so what gets compared is the text after its U+FFFD
    // substitution, not the raw bytes.
    const auto reading = ProgramDocument::readFile (file);
    ASSERT_TRUE (reading.ok()) << reading.error;
    const auto* program = programOf (*reading.document);
    ASSERT_NE (program, nullptr);
    EXPECT_EQ (program->getStringAttribute ("programname"), programName);
    EXPECT_EQ (reading.document->getStringAttribute ("description"), description);
}

/** The bytes as a strict standard XML reader sees them: it takes them whole, and no reference
    names a character XML forbids (the product's own reader would turn one into U+FFFD). */
void expectStrictXml (const char* bytes, size_t size, const juce::String& what)
{
    // The unique_ptr calls XML_ParserFree on every exit, including an early return from a failed
    // ASSERT. Passing null sets no encoding override.
    const std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype (&XML_ParserFree)> parser (XML_ParserCreate (nullptr), XML_ParserFree);
    ASSERT_NE (parser, nullptr);
    // Parses the whole buffer with isFinal set, so a truncated document fails as well. The failure
    // message gives expat's error text and line.
    EXPECT_EQ (XML_Parse (parser.get(), bytes, (int) size, XML_TRUE), XML_STATUS_OK)
        << what << ": " << XML_ErrorString (XML_GetErrorCode (parser.get())) << " at line " << XML_GetCurrentLineNumber (parser.get());

    const std::string text (bytes, size);
    // Scans every "&#" in the raw bytes and resumes two characters on after each one.
    for (auto at = text.find ("&#"); at != std::string::npos; at = text.find ("&#", at + 2))
    {
        // "&#x" or "&#X" means a hex number starting after the x; anything else is read as a
        // decimal number starting after "&#". strtoul stops at the ';'. For example, "&#x1b;"
        // gives 0x1b, which is rejected.
        const bool hex = at + 2 < text.size() && (text[at + 2] == 'x' || text[at + 2] == 'X');
        const auto c = std::strtoul (text.c_str() + at + (hex ? 3 : 2), nullptr, hex ? 16 : 10);
        // The XML 1.0 Char ranges. They leave out C0 controls other than tab, LF and CR, the
        // surrogate block and U+FFFE/U+FFFF.
        const bool allowed = c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd)
                             || (c >= 0x10000 && c <= 0x10ffff);
        if (! allowed)
        {
            ADD_FAILURE() << what << " holds a reference to a character XML forbids: " << text.substr (at, 10);
            // Reports only the first forbidden reference in each document, showing up to ten
            // characters of it.
            return;
        }
    }
}

void expectStrictXml (const juce::File& file)
{
    // Loads raw bytes rather than text, so the check sees exactly what is on disk.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();
    expectStrictXml (static_cast<const char*> (bytes.getData()), bytes.getSize(), file.getFullPathName());
}

/** The document inside a host's state block: after the marker and its length. */
void expectStrictXml (const juce::MemoryBlock& state)
{
    // The block must hold more than its 8-byte header: 4 bytes of marker, then a 4-byte
    // little-endian length.
    ASSERT_GT (state.getSize(), 8u);
    const auto* bytes = static_cast<const char*> (state.getData());
    // The length is clamped to the bytes that follow the header. For example, in a 108-byte block
    // whose field says 200, only 100 bytes are parsed, so the parse never reads past the block.
    const auto length = std::min<size_t> (juce::ByteOrder::littleEndianInt (bytes + 4), state.getSize() - 8);
    expectStrictXml (bytes + 8, length, "host state");
}

void setMetadata (KivCore& core, const juce::String& text)
{
    // auto makes a local value. Three fields are set on it, and the whole struct is set back, so
    // the other metadata fields keep their values.
    auto metadata = core.getParams().currentPresetMetadata.get();
    metadata.author = text;
    metadata.description = text;
    metadata.soundbank = text;
    core.getParams().currentPresetMetadata.set (metadata);
}
} // namespace

TEST (WrittenDocumentsReadBack, EveryWriterTakesEveryAwkwardText)
{
    TemporaryHome home;
    // core writes every document; restored reads each row's host state back into a second
    // instance.
    KivCore core, restored;
    juce::Component editor;
    PresetChooser chooser (core, nullptr, &editor);
    auto& browser = chooser.getPresetBrowser();
    juce::StringArray messages;
    // Collects every message the browser would show. The last check requires that none came.
    browser.prompts.tell = [&] (const juce::String& m) { messages.add (m); };

    const juce::File presets (core.getPresetsDirectory());
    const auto saved = presets.getChildFile ("Saved");
    saved.createDirectory();
    const auto informed = presets.getChildFile ("Saved/Informed.plumora");
    // Saved once before the loop, so each row's writeInfo edits an existing document.
    browser.completeSave (informed);
    ASSERT_TRUE (informed.existsAsFile());
    auto& settings = core.getProperties();
    // A setting no row touches; each settings reload must keep it.
    settings.setValue ("keptSetting", "kept");

    // The factory bank as an earlier build exported it: JUCE's references for the characters.
    juce::XmlElement bank ("programs");
    const auto table = awkwardTexts();
    for (size_t i = 0; i < table.size(); ++i)
    {
        auto* entry = bank.createNewChildElement ("kiv");
        entry->setAttribute ("version", 8);
        // The path uses the same name as the row's file name, so the long row unpacks to
        // "Unpacked/Long 37" plus the preset extension.
        entry->setAttribute ("path", "Unpacked/" + fileNameFor (table[i], (int) i) + ".plumora");
        entry->setAttribute ("description", table[i].text);
        entry->createNewChildElement ("programs")->createNewChildElement ("program")->setAttribute ("programname", table[i].text);
    }
    const auto bankText = bank.toString();
    const auto unpackHome = home.scratch ("unpack");
    // Built once from the bank's UTF-8 bytes in a separate scratch home. The last step of each row
    // checks the preset its entry produced there.
    KivProperties unpacked (ParameterIds::presetExtension, bankText.toRawUTF8(), (int) bankText.getNumBytesAsUTF8(), "Unpack Check", unpackHome);
    const juce::File unpackedPresets (unpacked.getPresetsDirectory());

    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto& [label, text] = table[i];
        SCOPED_TRACE (label);
        const auto expected = readBack (text);
        const auto name = fileNameFor (table[i], (int) i);

        // Host state, restored by a fresh instance.
        core.getParams().programName.set (text);
        // The path holds the row's text in its file name, so the path itself has to come back
        // through the state.
        core.getParams().currentPresetPath.set (presets.getChildFile (name + ".plumora").getFullPathName());
        core.getSynthEngine().getEngineState().tuningTable.name.set (text);
        setMetadata (core, text);
        juce::MemoryBlock state;
        core.getStateInformation (state);
        expectStrictXml (state);
        // Without this, a restore that failed to set the path could still pass on the previous
        // row's value.
        restored.getParams().currentPresetPath.set ({}); // a restore keeps a path it already has
        restored.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_TRUE (restored.lastStateRestoreSucceeded()) << restored.getLastLoadError();
        EXPECT_EQ (restored.getParams().programName.get(), expected);
        // The whole path goes through readBack because the file name inside it may hold a
        // forbidden character.
        EXPECT_EQ (restored.getParams().currentPresetPath.get(), readBack (presets.getChildFile (name + ".plumora").getFullPathName()));
        EXPECT_EQ (restored.getSynthEngine().getEngineState().tuningTable.name.get(), expected);
        EXPECT_EQ (restored.getParams().currentPresetMetadata.get().author, expected);

        // Preset save, under a file name holding the text.
        const auto target = saved.getChildFile (name + ".plumora");
        browser.completeSave (target);
        // The saved program takes its name from the file, so the long row expects the name "Long
        // 37" and the full text only as its description.
        expectPreset (target, readBack (name), expected);
        expectStrictXml (target);

        // Save as Default.
        core.getParams().programName.set (text);
        setMetadata (core, text);
        chooser.performMenuItem (PresetChooser::saveAsDefault);
        // Unlike the named save, Default keeps the program name set from the text.
        expectPreset (presets.getChildFile ("Default.plumora"), expected, expected);
        expectStrictXml (presets.getChildFile ("Default.plumora"));

        // Information save.
        PresetFileOperations::InfoEdits edits;
        // Every edited flag is set, so writeInfo writes all four fields.
        edits.authorEdited = edits.soundbankEdited = edits.tagsEdited = edits.descriptionEdited = true;
        edits.author = edits.soundbank = edits.tags = edits.description = text;
        const auto outcome = PresetFileOperations::writeInfo (informed, edits);
        EXPECT_TRUE (outcome.ok) << outcome.message;
        expectStrictXml (informed);
        // Keeps a failed read from dereferencing a null document, and reports the reader's error
        // instead.
        if (const auto reading = ProgramDocument::readFile (informed); reading.ok())
        {
            // Each row's text starts and ends with letters, so trim changes nothing here; tags go
            // through the product's own normaliseTags.
            EXPECT_EQ (reading.document->getStringAttribute ("author"), readBack (text.trim()));
            EXPECT_EQ (reading.document->getStringAttribute ("soundbank"), readBack (text.trim()));
            EXPECT_EQ (reading.document->getStringAttribute ("tags"), readBack (PresetFileOperations::normaliseTags (text)));
            EXPECT_EQ (reading.document->getStringAttribute ("description"), readBack (text.trim()));
        }
        else
        {
            ADD_FAILURE() << reading.error;
        }

        // Settings: a remembered path, read back from the file; nothing set aside, nothing else lost.
        const auto path = "/music/" + name + "/";
        settings.setValue (ParameterIds::tuningDirectory, path);
        // Forces the value to come from the settings file rather than memory.
        settings.reloadSettings();
        EXPECT_EQ (settings.getValue (ParameterIds::tuningDirectory, {}), readBack (path));
        EXPECT_EQ (settings.getValue ("keptSetting", {}), "kept");
        // A settings file with the "refused" extension must not appear.
        EXPECT_FALSE (home.settingsFile().withFileExtension ("refused").exists());
        expectStrictXml (home.settingsFile());

        // Favourites are lines of UTF-8, not XML: a key comes back as it was, unless it breaks a line.
        const auto key = "Bank Lead " + text;
        // mark returns a message, empty on success.
        const auto marked = PresetFavourites::mark (presets, key, true);
        // True for the U+000a and U+000d rows and for the long row, which holds both characters.
        if (text.containsAnyOf ("\r\n"))
        {
            EXPECT_TRUE (marked.contains ("line break")) << marked;
        }
        else
        {
            EXPECT_TRUE (marked.isEmpty()) << marked;
            EXPECT_TRUE (PresetFavourites::read (presets).contains (key));
            // Unmarking the same key must also return no message.
            EXPECT_TRUE (PresetFavourites::mark (presets, key, false).isEmpty());
        }

        // Factory unpack: the file's path came through the bank document too.
        expectPreset (unpackedPresets.getChildFile ("Unpacked/" + readBack (name) + ".plumora"), expected, expected);
        expectStrictXml (unpackedPresets.getChildFile ("Unpacked/" + readBack (name) + ".plumora"));
    }
    // One check after the loop covers all 38 rows.
    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");
}

namespace
{
/** Every stored parameter's value, by ID. */
std::map<juce::String, float> valuesOf (KivCore& core)
{
    std::map<juce::String, float> values;
    // Only parameters that carry an ID are keyed, and presetup and presetdown are left out, so map
    // equality compares every other stored value.
    for (auto* parameter : core.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            if (withId->paramID != ParameterIds::presetup && withId->paramID != ParameterIds::presetdown)
                values[withId->paramID] = parameter->getValue();
    return values;
}

juce::MemoryBlock stateOf (KivCore& core)
{
    juce::MemoryBlock state;
    core.getStateInformation (state);
    return state;
}
} // namespace

TEST (WrittenDocumentsReadBack, ASongWithAPresetOrTuningNamedWithAControlCharacterReopens)
{
    TemporaryHome home;
    auto core = std::make_unique<KivCore>();
    const juce::File presets (core->getPresetsDirectory());

    // Made by another program: an ordinary document under an odd name.
    const auto preset = presets.getChildFile ("Bank/Fat Bass " + juce::String::charToString (0x1b) + " v2.plumora");
    ASSERT_TRUE (preset.getParentDirectory().createDirectory());
    ASSERT_TRUE (preset.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<kiv version=\"8\"><programs><program "
                                         "filtercutoff=\"0.25\" filterresonance=\"0.75\" maxpoly=\"0.5\" volume=\"0.375\"/></programs></kiv>\r\n"));
    ASSERT_TRUE (loadPresetFile (preset, *core)) << core->getLastLoadError();

    // The tuning file's name holds U+0001 and its folder's name holds VT, so both the tuning name
    // and the remembered folder carry control characters.
    const auto folder = home.scratch ("Tunings " + juce::String::charToString (0x0b));
    const auto tun = folder.getChildFile ("Stretch " + juce::String::charToString (0x01) + ".tun");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (tun.replaceWithText ("[Tuning]\nnote 60=6050\nnote 69=6925\n"));
    auto& tuning = core->getSynthEngine().getEngineState().tuningTable;
    ASSERT_TRUE (TuningFileImport::importTuning (juce::URL (tun), tuning, core->getProperties()));
    // In memory the name still holds U+0001; only the written documents substitute it.
    ASSERT_EQ (tuning.name.get(), tun.getFileName());

    // The values, pitches and state are captured before the core is destroyed, so the fresh
    // instance can draw only on the settings file and the state block.
    const auto values = valuesOf (*core);
    std::array<float, TuningTable::numNotes> pitches{};
    for (size_t note = 0; note < pitches.size(); ++note)
        pitches[note] = tuning.pitches[note];
    const auto state = stateOf (*core);
    core.reset();

    // A fresh instance: the settings it starts from (the remembered tuning folder) and the song.
    auto fresh = std::make_unique<KivCore>();
    EXPECT_FALSE (home.settingsFile().withFileExtension ("refused").exists());
    // Compared against the .tun file's full path plus "/", through readBack, since the path holds
    // VT and U+0001.
    EXPECT_EQ (fresh->getProperties().getValue (ParameterIds::tuningDirectory, {}), readBack (tun.getFullPathName() + "/"));

    fresh->setStateInformation (state.getData(), (int) state.getSize());
    ASSERT_TRUE (fresh->lastStateRestoreSucceeded()) << fresh->getLastLoadError();
    EXPECT_EQ (valuesOf (*fresh), values);
    EXPECT_EQ (fresh->getParams().programName.get(), readBack (preset.getFileNameWithoutExtension()));
    const auto& restoredTuning = fresh->getSynthEngine().getEngineState().tuningTable;
    EXPECT_EQ (restoredTuning.name.get(), readBack (tun.getFileName()));
    for (size_t note = 0; note < pitches.size(); ++note)
        EXPECT_EQ ((float) restoredTuning.pitches[note], pitches[note]) << note;

    // Saved again, the restored song is the same song.
    auto again = std::make_unique<KivCore>();
    const auto restoredState = stateOf (*fresh);
    again->setStateInformation (restoredState.getData(), (int) restoredState.getSize());
    // Byte equality: writing a restored song again reproduces the same state.
    EXPECT_EQ (stateOf (*again), restoredState);
}

TEST (WrittenDocumentsReadBack, AWriteTheReaderWouldRefuseLeavesTheOldFileAndSaysWhy)
{
    TemporaryHome home;
    KivCore core;
    const juce::File presets (core.getPresetsDirectory());
    const auto preset = presets.getChildFile ("Informed.plumora");
    ASSERT_TRUE (loadPresetFile (presets.getChildFile ("Default.plumora"), core));
    // The preset starts as a copy of Default, so the edit has a valid document to work on.
    ASSERT_TRUE (preset.replaceWithText (presets.getChildFile ("Default.plumora").loadFileAsString()));
    juce::MemoryBlock before, settingsBefore;
    ASSERT_TRUE (preset.loadFileAsData (before));
    ASSERT_TRUE (home.settingsFile().loadFileAsData (settingsBefore));

    // Larger than the reader takes.
    const juce::String pasted = juce::String::repeatedString ("text ", (int) ProgramDocument::largestBytes / 5 + 1);

    PresetFileOperations::InfoEdits edits;
    edits.descriptionEdited = true;
    edits.description = pasted;
    const auto outcome = PresetFileOperations::writeInfo (preset, edits);
    EXPECT_FALSE (outcome.ok);
    EXPECT_TRUE (outcome.message.contains ("does not read back (larger than 4 MiB)")) << outcome.message;
    juce::MemoryBlock after;
    ASSERT_TRUE (preset.loadFileAsData (after));
    // The refused write leaves the old preset byte for byte.
    EXPECT_EQ (after, before);

    auto& settings = core.getProperties();
    settings.setValue ("pasted", pasted);
    // Settings refuse the same oversized text and report it through getLastSaveError rather than
    // returning a value.
    EXPECT_TRUE (settings.getLastSaveError().contains ("does not read back (larger than 4 MiB)")) << settings.getLastSaveError();
    juce::MemoryBlock settingsAfter;
    ASSERT_TRUE (home.settingsFile().loadFileAsData (settingsAfter));
    // The settings file on disk is unchanged.
    EXPECT_EQ (settingsAfter, settingsBefore);
}
