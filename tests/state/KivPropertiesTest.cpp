/*
 * Exercises KivProperties, a per-user settings store that also unpacks a factory bank into a
 * presets folder on first start. Each fixture test runs inside a TemporaryHome. It builds
 * instances through make, which passes smallBank as raw UTF-8, or through makeWithoutBank, which
 * passes a null bank. storeBeforeStart uses a short-lived instance to leave a settings file
 * behind, which the next instance reads at construction. The tests cover parsing of stored
 * switches, folder choice, when and where the bank unpacks, and saving with several instances,
 * failures, damaged files and links.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "state/FactoryBank.h"
#include "state/KivProperties.h"
#include "support/FileWriteFaults.h"
#include "support/TemporaryHome.h"

namespace
{
// Four entries: a top-level preset, one two folders deep with an older version and a category, one
// a single folder deep, and one with no path attribute. The unpack tests expect that last one in a
// file named Not Saved.
const juce::String smallBank = R"(<?xml version="1.0" encoding="UTF-8"?>
<programs>
  <kiv curprogram="0" version="8" presetName="Default" path="Default.plumora"><programs><program programname="Default"/></programs></kiv>
  <kiv curprogram="0" version="4" presetName="Fat" path="Bank A/Bass/Fat.plumora"><programs><program programname="Fat" category="Bass"/></programs></kiv>
  <kiv curprogram="0" version="8" presetName="Glass" path="Bank B/Glass.plumora"><programs><program programname="Glass"/></programs></kiv>
  <kiv curprogram="0" version="8" presetName="Escape"><programs><program/></programs></kiv>
</programs>)";

struct SettingsTest : public ::testing::Test
{
    TemporaryHome temp;

    // The length comes from strlen, so the bank is handed over up to its first zero byte.
    std::unique_ptr<KivProperties> make (const juce::String& bank = smallBank)
    {
        const auto* utf8 = bank.toRawUTF8();
        return std::make_unique<KivProperties> ("plumora", utf8, (int) std::strlen (utf8), "Kiv-Lumora", temp.moduleFolder());
    }

    std::unique_ptr<KivProperties> makeWithoutBank()
    {
        return std::make_unique<KivProperties> ("plumora", nullptr, 0, "Kiv-Lumora", temp.moduleFolder());
    }

    juce::MemoryBlock settingsBytes() const
    {
        juce::MemoryBlock bytes;
        temp.settingsFile().loadFileAsData (bytes);
        return bytes;
    }

    /** Writes a settings file as a previous run would have left it. */
    void storeBeforeStart (const juce::String& key, const juce::String& value)
    {
        // Relies on setValue writing the file before the temporary instance is destroyed at the
        // end of the statement.
        makeWithoutBank()->setValue (key, value);
    }
};
} // namespace

TEST_F (SettingsTest, FirstStartWritesThePlaceholderAndStartsWithEverythingOff)
{
    auto settings = make();

    ASSERT_TRUE (temp.settingsFile().existsAsFile());
    auto stored = juce::parseXML (temp.settingsFile());
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->getTagName(), "PROPERTIES");

    // On first start the special presets directory holds secondPlaceholder. Both MIDI switches
    // start disabled, whether read through the atomic fields or through the accessors.
    EXPECT_EQ (settings->getValue ("specialPresetsDirectory", {}), KivPropertiesBase::secondPlaceholder);
    EXPECT_TRUE (settings->programChangesDisabled);
    EXPECT_TRUE (settings->midiOutputDisabled);
    EXPECT_TRUE (settings->isMidiOutputDisabled());
    EXPECT_TRUE (settings->areProgramChangesDisabledSetting());
    EXPECT_FALSE (settings->isDir60Enabled());
    EXPECT_FALSE (settings->getUserSettings().getBoolValue ("keyboardvisible"));
}

TEST_F (SettingsTest, ProgramChangeSwitchIsReadAsTextAndMidiOutputAsAnInteger)
{
    struct Case
    {
        const char* key;
        const char* stored;
        bool disabled;
    };

    // The program-change key is compared as text, ignoring case but not spaces, so TRUE and true
    // disable it while " true" and "1" do not. The MIDI-output key is read as an integer, so any
    // non-zero number disables it, and "true", which reads as zero, does not.
    const Case cases[] = {
        { "midiprogramchangedisabled", "TRUE", true },
        { "midiprogramchangedisabled", "true", true },
        { "midiprogramchangedisabled", "false", false },
        { "midiprogramchangedisabled", "1", false },
        { "midiprogramchangedisabled", " true", false },
        { "midioutputdisabled", "1", true },
        { "midioutputdisabled", "5", true },
        { "midioutputdisabled", "0", false },
        { "midioutputdisabled", "true", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.key) + " = '" + c.stored + "'");
        // Each case starts from no settings file, so the previous case's value cannot carry over.
        temp.settingsFile().deleteFile();
        storeBeforeStart (c.key, c.stored);

        auto settings = makeWithoutBank();
        // One flag is picked for each case by its key, and the check goes through both the atomic
        // field and the accessor.
        const bool programKey = juce::String (c.key) == "midiprogramchangedisabled";
        EXPECT_EQ (programKey ? settings->programChangesDisabled.load() : settings->midiOutputDisabled.load(), c.disabled);
        EXPECT_EQ (programKey ? settings->areProgramChangesDisabledSetting() : settings->isMidiOutputDisabled(), c.disabled);
    }
}

TEST_F (SettingsTest, AudioThreadMirrorsFollowEveryWayOfWriting)
{
    auto settings = make();

    // setValue updates the cached flag behind isDir60Enabled at once. Keys are compared ignoring
    // case, so DIR60 overwrites dir60.
    settings->setValue ("dir60", "1");
    EXPECT_TRUE (settings->isDir60Enabled());
    settings->setValue ("DIR60", "0"); // keys ignore case
    EXPECT_FALSE (settings->isDir60Enabled());

    // The setters store their own text forms, "0" for MIDI output and "false" for program changes,
    // which the parsing rules above read back as enabled.
    settings->setMidiOutputDisabled (false);
    EXPECT_FALSE (settings->isMidiOutputDisabled());
    EXPECT_EQ (settings->getValue ("midioutputdisabled", {}), "0");

    settings->setProgramChangesDisabled (false);
    EXPECT_FALSE (settings->areProgramChangesDisabledSetting());
    EXPECT_EQ (settings->getValue ("midiprogramchangedisabled", {}), "false");

    // The editor writes bools straight into the file; the change message brings the mirror along.
    settings->getUserSettings().setValue ("dir60", true);
    // Runs the message loop for up to 50 ms, so the change broadcast by the settings object is
    // delivered before the check.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (settings->isDir60Enabled());
}

TEST_F (SettingsTest, UiScaleIsClampedAndKeysIgnoreCase)
{
    auto settings = make();

    // Scale is clamped to the range 0.1 to 6. For example, 10 gives 6, 0 and -3 give 0.1, 1.5
    // passes through, and NaN falls back to 1.
    const std::pair<float, double> cases[] = { { 10.0f, 6.0 }, { 0.0f, 0.1f }, { 6.0f, 6.0 }, { 0.1f, 0.1f }, { 1.5f, 1.5 }, { -3.0f, 0.1f }, { std::numeric_limits<float>::quiet_NaN(), 1.0 } };
    for (const auto& [given, expected] : cases)
    {
        settings->setUiScale (given);
        EXPECT_DOUBLE_EQ (settings->getUserSettings().getDoubleValue ("Scale"), expected) << given;
    }

    // Saved at once, not after the save timer.
    auto stored = juce::parseXML (temp.settingsFile());
    ASSERT_NE (stored, nullptr);
    // indexOf is case-sensitive, so this finds the key only in its lower-case spelling in the
    // written file.
    EXPECT_NE (stored->toString().indexOf ("scale"), -1);
    EXPECT_EQ (settings->defaultUiScale, 1.0f);
}

TEST_F (SettingsTest, ValuesSurviveANewInstance)
{
    // Each make() builds and destroys its own instance, so every read goes through the file. A key
    // that was never set returns the default given.
    make()->setValue ("BrowserScale", "0.9");
    EXPECT_EQ (make()->getValue ("browserscale", "99"), "0.9");
    EXPECT_EQ (make()->getValue ("tuningDirectory", "none"), "none");
}

TEST_F (SettingsTest, SpecialPresetsDirectoryKeepsAbsolutePathsAndReplacesOthers)
{
    // A stored relative path is replaced at start by secondPlaceholder, while an absolute one is
    // kept even if nothing exists there.
    storeBeforeStart ("specialPresetsDirectory", "relative/presets");
    EXPECT_EQ (makeWithoutBank()->getValue ("specialPresetsDirectory", {}), KivPropertiesBase::secondPlaceholder);

    storeBeforeStart ("specialPresetsDirectory", "/does/not/exist");
    EXPECT_EQ (makeWithoutBank()->getValue ("specialPresetsDirectory", {}), "/does/not/exist");
}

TEST_F (SettingsTest, PresetsFolderPrefersTheModuleFolderThenTheUsersThenTheFallback)
{
    auto userFolder = temp.scratch ("mine");
    userFolder.createDirectory();

    // With no user folder set and no folder beside the module, the fallback folder is chosen and
    // created. Folders come back with a trailing separator.
    auto settings = makeWithoutBank();
    const auto fallback = juce::File::addTrailingSeparator (temp.fallbackPresets().getFullPathName());
    EXPECT_EQ (settings->getPresetsDirectory(), fallback);
    EXPECT_TRUE (temp.fallbackPresets().isDirectory());

    settings->setValue ("specialPresetsDirectory", userFolder.getFullPathName());
    EXPECT_EQ (settings->getPresetsDirectory(), juce::File::addTrailingSeparator (userFolder.getFullPathName()));

    // A user folder that cannot be written is passed over for the fallback.
    userFolder.setReadOnly (true);
    if (! userFolder.hasWriteAccess()) // running as root grants write access anyway
    {
        EXPECT_EQ (settings->getPresetsDirectory(), fallback);
    }
    userFolder.setReadOnly (false);

    // A presets folder beside the module wins over the user's folder, which is still set at this
    // point.
    const auto besideModule = temp.moduleFolder().getChildFile ("Kiv-Lumora/presets");
    besideModule.createDirectory();
    EXPECT_EQ (settings->getPresetsDirectory(), juce::File::addTrailingSeparator (besideModule.getFullPathName()));
}

TEST_F (SettingsTest, CleanStartUnpacksTheBankAndKeepsEntriesInsideTheFolder)
{
    // Appends three entries whose paths leave the folder: one climbing up, one absolute, and one
    // climbing past its own bank. None of them may be written.
    const auto bank = smallBank.upToLastOccurrenceOf ("</programs>", false, false)
        + R"(<kiv curprogram="0" version="8" presetName="Out" path="../outside.plumora"/>
  <kiv curprogram="0" version="8" presetName="Abs" path="/tmp/lumora-absolute.plumora"/>
  <kiv curprogram="0" version="8" presetName="Deep" path="Bank B/../../climb.plumora"/>
</programs>)";
    // Removes any file left at the absolute path, so its absence afterwards is due to this unpack
    // alone.
    juce::File ("/tmp/lumora-absolute.plumora").deleteFile();

    auto settings = make (bank);
    const auto root = temp.fallbackPresets();

    EXPECT_TRUE (root.getChildFile ("Default.plumora").existsAsFile());
    EXPECT_TRUE (root.getChildFile ("Bank A/Bass/Fat.plumora").existsAsFile());
    EXPECT_TRUE (root.getChildFile ("Bank B/Glass.plumora").existsAsFile());
    // The entry without a path is written to a file named Not Saved.
    EXPECT_TRUE (root.getChildFile ("Not Saved").existsAsFile());

    EXPECT_FALSE (root.getParentDirectory().getChildFile ("outside.plumora").exists());
    EXPECT_FALSE (juce::File ("/tmp/lumora-absolute.plumora").exists());
    EXPECT_FALSE (root.getParentDirectory().getChildFile ("climb.plumora").exists());

    // The entry is written whole, bank attributes included, as a document of its own.
    auto written = juce::parseXML (root.getChildFile ("Bank A/Bass/Fat.plumora"));
    ASSERT_NE (written, nullptr);
    EXPECT_EQ (written->getTagName(), "kiv");
    EXPECT_EQ (written->getStringAttribute ("presetName"), "Fat");
    EXPECT_EQ (written->getIntAttribute ("version"), 4);
    // Each written preset starts with an XML declaration.
    EXPECT_TRUE (root.getChildFile ("Default.plumora").loadFileAsString().startsWith ("<?xml"));
}

TEST_F (SettingsTest, UnpackingNeverOverwritesAndOnlyRunsOnAFolderWithoutSubfolders)
{
    const auto root = temp.fallbackPresets();

    // Only top-level files: the folder counts as empty, and those files stay as they are.
    root.createDirectory();
    // Top-level files alone do not stop the unpack, but no existing file is overwritten.
    root.getChildFile ("Default.plumora").replaceWithText ("mine");
    root.getChildFile ("favorite.txt").replaceWithText ("Glass");
    make();
    EXPECT_EQ (root.getChildFile ("Default.plumora").loadFileAsString(), "mine");
    EXPECT_EQ (root.getChildFile ("favorite.txt").loadFileAsString(), "Glass");
    ASSERT_TRUE (root.getChildFile ("Bank A/Bass/Fat.plumora").existsAsFile());

    // An edited factory preset survives a later start, and so does a deleted one stay deleted.
    root.getChildFile ("Bank A/Bass/Fat.plumora").replaceWithText ("edited");
    root.getChildFile ("Bank B/Glass.plumora").deleteFile();
    // This second start finds subfolders and unpacks nothing, so both the edit and the deletion
    // stand.
    make();
    EXPECT_EQ (root.getChildFile ("Bank A/Bass/Fat.plumora").loadFileAsString(), "edited");
    EXPECT_FALSE (root.getChildFile ("Bank B/Glass.plumora").exists());
}

TEST_F (SettingsTest, AFolderWithOneEmptySubfolderIsLeftAlone)
{
    // Any subfolder, even an empty one, marks the folder as in use, so needsFactoryUnpack is false
    // and no preset is written.
    temp.fallbackPresets().getChildFile ("anything").createDirectory();
    auto settings = make();
    EXPECT_FALSE (settings->needsFactoryUnpack);
    EXPECT_FALSE (temp.fallbackPresets().getChildFile ("Default.plumora").exists());
}

TEST_F (SettingsTest, BrokenBanksWriteNothing)
{
    // Three ways a bank can fail: unclosed XML, a root tag other than programs, and text that is
    // not XML at all. None of them may produce x.plumora.
    for (const juce::String& bank : { juce::String ("<programs><kiv path=\"x.plumora\">"), juce::String ("<other><kiv path=\"x.plumora\"/></other>"),
                                      juce::String ("not xml at all") })
    {
        // Clears the presets folder, so each bank gets a fresh first start.
        temp.fallbackPresets().deleteRecursively();
        make (bank);
        EXPECT_FALSE (temp.fallbackPresets().getChildFile ("x.plumora").exists()) << bank;
    }
}

TEST_F (SettingsTest, ExportAssemblesTheFolderIntoABankDocument)
{
    auto settings = make();
    // The export is written under the home folder; reading it back must give a programs document
    // that lists the unpacked entries' paths.
    settings->exportFactoryBank();

    auto bank = juce::parseXML (temp.home().getChildFile ("Halcyra/Kiv-Lumora factory bank.xml"));
    ASSERT_NE (bank, nullptr);
    EXPECT_EQ (bank->getTagName(), "programs");
    juce::StringArray paths;
    for (auto* entry : bank->getChildIterator())
        paths.add (entry->getStringAttribute ("path"));
    EXPECT_TRUE (paths.contains ("Bank A/Bass/Fat.plumora"));
    EXPECT_TRUE (paths.contains ("Default.plumora"));
}

TEST_F (SettingsTest, AnUnreadableSettingsFileCountsAsEmpty)
{
    temp.settingsFile().getParentDirectory().createDirectory();
    // The file is cut off in the middle of an element, so none of it counts. dir60 stays off even
    // though the readable part sets it, and the defaults of a first start apply.
    temp.settingsFile().replaceWithText ("<PROPERTIES><VALUE name=\"dir60\" val=\"1\"/><broken");

    auto settings = make();
    EXPECT_FALSE (settings->isDir60Enabled());
    EXPECT_TRUE (settings->programChangesDisabled);
    EXPECT_EQ (settings->getValue ("specialPresetsDirectory", {}), KivPropertiesBase::secondPlaceholder);
    EXPECT_NE (juce::parseXML (temp.settingsFile()), nullptr); // written afresh
}

TEST (KivProperties, ADamagedSettingsFileIsMovedAsideUnread)
{
    // JUCE's settings reader would hang on the first and read past the end of the second.
    const std::string damaged[] = { "<?xml version=\"1.0\"?><PROPERTIES>x<?p?>y<VALUE name=\"dir60\" val=\"1\"/></PROPERTIES>\xff",
                                    "<PROPERTIES><VALUE name=\"dir60\" val=\"\xe4\xe4\"/></PROPERTIES>" };
    // For each damaged file the value inside is not taken, and its exact bytes are kept in a
    // sibling file with the refused extension.
    for (const auto& bytes : damaged)
    {
        // A fresh home for each input, so no refused copy from an earlier input can satisfy the
        // check.
        TemporaryHome temp;
        const auto file = temp.settingsFile();
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));

        KivProperties settings ("plumora", nullptr, 0, "Kiv-Lumora", temp.moduleFolder());
        EXPECT_FALSE (settings.isDir60Enabled());
        const auto kept = file.getSiblingFile ("Kiv-Lumora.refused");
        ASSERT_TRUE (kept.existsAsFile());
        juce::MemoryBlock keptBytes;
        kept.loadFileAsData (keptBytes);
        EXPECT_EQ (keptBytes, juce::MemoryBlock (bytes.data(), bytes.size()));
    }

    // A sound file is read as before.
    TemporaryHome temp;
    const auto file = temp.settingsFile();
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"dir60\" val=\"1\"/>\n</PROPERTIES>\n"));
    KivProperties settings ("plumora", nullptr, 0, "Kiv-Lumora", temp.moduleFolder());
    EXPECT_TRUE (settings.isDir60Enabled());
    // A well-formed file leaves no refused copy behind.
    EXPECT_FALSE (file.getSiblingFile ("Kiv-Lumora.refused").exists());
}

TEST_F (SettingsTest, EachInstanceSavesOnlyItsOwnChangesAndTakesInTheOthers)
{
    // Two instances share one file, and a save writes that instance's own changes into what is
    // already on disk. So third finds MIDI output enabled by the second, scale 2 from the first,
    // the first's tuning folder and the second's browser scale.
    auto first = makeWithoutBank();
    auto second = makeWithoutBank();

    second->setMidiOutputDisabled (false);
    first->setUiScale (2.0f); // the first still holds the old MIDI switch in memory
    second->getUserSettings().removeValue ("tuningDirectory");
    first->setValue ("tuningDirectory", "/tunings/");
    second->setValue ("BrowserScale", "0.7");

    auto third = makeWithoutBank();
    EXPECT_FALSE (third->isMidiOutputDisabled());
    EXPECT_DOUBLE_EQ (third->getUserSettings().getDoubleValue ("scale"), 2.0);
    EXPECT_EQ (third->getValue ("tuningDirectory", {}), "/tunings/");
    EXPECT_EQ (third->getValue ("browserscale", {}), "0.7");

    // A key one instance removes goes, and the other learns of it when it reloads.
    third->getUserSettings().removeValue ("tuningDirectory");
    ASSERT_TRUE (third->saveSettings());
    EXPECT_FALSE (makeWithoutBank()->getUserSettings().containsKey ("tuningDirectory"));

    second->setMidiOutputDisabled (true);
    EXPECT_FALSE (first->isMidiOutputDisabled());
    EXPECT_TRUE (first->getUserSettings().containsKey ("tuningDirectory"));
    first->getUserSettings().setValue ("unsaved", "kept");
    // reloadSettings takes in what others have saved, including the MIDI switch, its atomic mirror
    // and the removal of tuningDirectory.
    first->reloadSettings();
    EXPECT_TRUE (first->isMidiOutputDisabled());
    EXPECT_TRUE (first->midiOutputDisabled.load());
    EXPECT_EQ (first->getValue ("browserscale", {}), "0.7");
    EXPECT_FALSE (first->getUserSettings().containsKey ("tuningDirectory"));
    EXPECT_EQ (first->getValue ("unsaved", {}), "kept"); // its own change, not yet saved, stays
}

TEST_F (SettingsTest, AFailedSaveKeepsTheOldFileAndItsReasonAndRetriesLater)
{
    auto settings = make();
    // Gives the file real content of over 200 bytes, so the 100-byte limit below is small enough
    // to cut a write short.
    settings->setValue ("tuningDirectory", "/before/");
    ASSERT_GT (settingsBytes().getSize(), 200u);

    const auto settingsFolder = temp.settingsFile().getParentDirectory();
    const auto kept = temp.scratch ("kept.xml");
    const auto inFolder = temp.settingsFile().getChildFile ("inside.txt");
    // Used where a fault needs no setup or teardown outside save itself.
    const auto nothing = [] {};
    struct Case
    {
        const char* name;
        std::function<void()> makeFault, removeFault;
        std::function<bool()> save;
    };
    // Three ways a save can fail: a file size limit, a read-only folder, and a folder sitting
    // where the file should be. The first two set up and undo their fault inside save; the last
    // uses makeFault and removeFault.
    const Case cases[] = {
        { "a full disk", nothing, nothing, [&]
          {
              FileSizeLimit limit (100);
              return settings->saveSettings();
          } },
        { "a read-only folder", nothing, nothing, [&]
          {
              settingsFolder.setReadOnly (true);
              UnprivilegedFileAccess access;
              const auto saved = settings->saveSettings();
              settingsFolder.setReadOnly (false);
              return saved;
          } },
        { "a folder at the settings path",
          [&]
          {
              ASSERT_TRUE (temp.settingsFile().moveFileTo (kept));
              ASSERT_TRUE (temp.settingsFile().createDirectory());
              ASSERT_TRUE (inFolder.replaceWithText ("someone else's"));
          },
          [&]
          {
              ASSERT_TRUE (temp.settingsFile().deleteRecursively());
              ASSERT_TRUE (kept.moveFileTo (temp.settingsFile()));
          },
          [&] { return settings->saveSettings(); } },
    };

    // What is at the settings path: the file's bytes, or a folder and the bytes of what is in it.
    const auto whatIsThere = [&]
    {
        if (! temp.settingsFile().isDirectory())
            return juce::String::fromUTF8 (static_cast<const char*> (settingsBytes().getData()), (int) settingsBytes().getSize());
        juce::String listing ("folder:");
        // Lists recursively, so a change anywhere inside the folder shows up in the comparison.
        for (const auto& entry : juce::RangedDirectoryIterator (temp.settingsFile(), true, "*", juce::File::findFilesAndDirectories))
            listing << entry.getFile().getRelativePathFrom (temp.settingsFile()) << "=" << entry.getFile().loadFileAsString() << ";";
        return listing;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.makeFault();
        const auto before = whatIsThere();
        settings->getUserSettings().setValue ("tuningDirectory", c.name);
        // A failed save must leave what is at the path exactly as it was, and its error must name
        // that path.
        EXPECT_FALSE (c.save());
        EXPECT_EQ (whatIsThere(), before);
        EXPECT_TRUE (settings->getLastSaveError().contains (temp.settingsFile().getFullPathName())) << settings->getLastSaveError();

        // Shown once, however often it fails; a save that works ends the run.
        EXPECT_TRUE (settings->takeSaveErrorToShow().isNotEmpty());
        EXPECT_FALSE (c.save());
        EXPECT_EQ (whatIsThere(), before);
        EXPECT_TRUE (settings->takeSaveErrorToShow().isEmpty());
        c.removeFault();
        settings->getUserSettings().setValue ("attempt", c.name);
        // Once the fault is removed a save must succeed and clear the last error; a fresh instance
        // then reads the new key.
        ASSERT_TRUE (settings->saveSettings());
        EXPECT_TRUE (settings->getLastSaveError().isEmpty());
        EXPECT_EQ (makeWithoutBank()->getValue ("attempt", {}), c.name);
        EXPECT_EQ (makeWithoutBank()->getValue ("tuningDirectory", {}), c.name); // the failed change went out with it
    }
}

TEST_F (SettingsTest, ALinkedSettingsFileKeepsItsLinkAndReceivesTheChange)
{
    // Stores a value, then moves the file elsewhere and puts a symbolic link in its place.
    makeWithoutBank()->setValue ("dir60", "0");
    const auto real = temp.scratch ("dotfiles/Kiv-Lumora.xml");
    real.getParentDirectory().createDirectory();
    ASSERT_TRUE (temp.settingsFile().moveFileTo (real));
    ASSERT_TRUE (real.createSymbolicLink (temp.settingsFile(), false));

    auto settings = makeWithoutBank();
    EXPECT_FALSE (settings->isDir60Enabled());
    // The save must write through the link into the real file and leave the link itself in place.
    settings->setValue ("dir60", "1");

    EXPECT_TRUE (temp.settingsFile().isSymbolicLink());
    const auto written = juce::parseXML (real);
    ASSERT_NE (written, nullptr) << real.loadFileAsString();
    const auto* dir60 = written->getChildByAttribute ("name", "dir60");
    ASSERT_NE (dir60, nullptr) << real.loadFileAsString();
    EXPECT_EQ (dir60->getStringAttribute ("val"), "1") << real.loadFileAsString();
    EXPECT_TRUE (makeWithoutBank()->isDir60Enabled());
}

TEST_F (SettingsTest, FactoryBankIsWholeAfterAFirstStartOnAFullDisk)
{
    const auto bank = juce::parseXML (juce::String::fromUTF8 (FactoryBank::data(), FactoryBank::size()));
    ASSERT_NE (bank, nullptr);
    const auto root = temp.fallbackPresets();

    // Small enough to cut every preset short; the first also too small for the settings file.
    for (const rlim_t limit : { (rlim_t) 64, (rlim_t) 4000 })
    {
        SCOPED_TRACE ((int) limit);
        temp.home().deleteRecursively();
        temp.home().createDirectory();
        {
            // The limit is in force only while this constructor runs; the scope ends before any
            // check.
            FileSizeLimit fullDisk (limit);
            KivProperties settings ("plumora", FactoryBank::data(), FactoryBank::size(), "Kiv-Lumora", temp.moduleFolder());
        }
        for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFiles))
            EXPECT_GT (entry.getFileSize(), 0) << entry.getFile().getFullPathName(); // nothing cut off is left behind

        // A second start without the limit must finish the unpack and remove the unpacking record.
        KivProperties settings ("plumora", FactoryBank::data(), FactoryBank::size(), "Kiv-Lumora", temp.moduleFolder());
        int whole = 0;
        for (auto* entry : bank->getChildIterator())
        {
            const auto file = root.getChildFile (entry->getStringAttribute ("path"));
            EXPECT_EQ (file.loadFileAsString(), entry->toString()) << file.getFullPathName();
            whole += file.loadFileAsString() == entry->toString() ? 1 : 0;
        }
        // Every entry must match, so this count equals the number of entries in the compiled bank.
        EXPECT_EQ (whole, 35);
        EXPECT_FALSE (settings.getUserSettings().containsKey ("factoryPresetsUnpacking"));
    }
}

TEST_F (SettingsTest, AnUnpackCutShortIsFinishedWithoutTouchingTheUsersFiles)
{
    auto bankText = smallBank;
    const auto bank = juce::parseXML (bankText);
    const auto entryText = [&] (int i) { return bank->getChildElement (i)->toString(); };
    const auto root = temp.fallbackPresets();

    // What a start that died halfway leaves: the record, one preset, one cut off, the rest missing,
    // and one the user has edited since.
    storeBeforeStart ("factoryPresetsUnpacking", juce::File::addTrailingSeparator (root.getFullPathName()));
    root.getChildFile ("Bank A/Bass").createDirectory();
    root.getChildFile ("Default.plumora").replaceWithText ("edited by the user");
    // A cut-off copy of entry 1: its first 100 characters.
    root.getChildFile ("Bank A/Bass/Fat.plumora").replaceWithText (entryText (1).substring (0, 100));
    root.getChildFile ("Not Saved").replaceWithText ("");

    // The finishing start writes the missing, empty and cut-off presets but keeps the one the user
    // changed, then removes the record.
    auto settings = make (bankText);
    EXPECT_EQ (root.getChildFile ("Default.plumora").loadFileAsString(), "edited by the user");
    EXPECT_EQ (root.getChildFile ("Bank A/Bass/Fat.plumora").loadFileAsString(), entryText (1));
    EXPECT_EQ (root.getChildFile ("Bank B/Glass.plumora").loadFileAsString(), entryText (2));
    EXPECT_EQ (root.getChildFile ("Not Saved").loadFileAsString(), entryText (3));
    EXPECT_FALSE (settings->getUserSettings().containsKey ("factoryPresetsUnpacking"));

    // Finished: a preset deleted now stays deleted.
    root.getChildFile ("Bank B/Glass.plumora").deleteFile();
    // With the record gone, this start unpacks nothing, so the deletion stands.
    make (bankText);
    EXPECT_FALSE (root.getChildFile ("Bank B/Glass.plumora").exists());
}
