#include <gtest/gtest.h>

#include <string>

#include "state/KivProperties.h"
#include "support/TemporaryHome.h"

namespace
{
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

    std::unique_ptr<KivProperties> make (const juce::String& bank = smallBank)
    {
        const auto* utf8 = bank.toRawUTF8();
        return std::make_unique<KivProperties> ("plumora", utf8, (int) std::strlen (utf8), "Kiv-Lumora", temp.moduleFolder());
    }

    std::unique_ptr<KivProperties> makeWithoutBank()
    {
        return std::make_unique<KivProperties> ("plumora", nullptr, 0, "Kiv-Lumora", temp.moduleFolder());
    }

    /** Writes a settings file as a previous run would have left it. */
    void storeBeforeStart (const juce::String& key, const juce::String& value)
    {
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
        temp.settingsFile().deleteFile();
        storeBeforeStart (c.key, c.stored);

        auto settings = makeWithoutBank();
        const bool programKey = juce::String (c.key) == "midiprogramchangedisabled";
        EXPECT_EQ (programKey ? settings->programChangesDisabled.load() : settings->midiOutputDisabled.load(), c.disabled);
        EXPECT_EQ (programKey ? settings->areProgramChangesDisabledSetting() : settings->isMidiOutputDisabled(), c.disabled);
    }
}

TEST_F (SettingsTest, AudioThreadMirrorsFollowEveryWayOfWriting)
{
    auto settings = make();

    settings->setValue ("dir60", "1");
    EXPECT_TRUE (settings->isDir60Enabled());
    settings->setValue ("DIR60", "0"); // keys ignore case
    EXPECT_FALSE (settings->isDir60Enabled());

    settings->setMidiOutputDisabled (false);
    EXPECT_FALSE (settings->isMidiOutputDisabled());
    EXPECT_EQ (settings->getValue ("midioutputdisabled", {}), "0");

    settings->setProgramChangesDisabled (false);
    EXPECT_FALSE (settings->areProgramChangesDisabledSetting());
    EXPECT_EQ (settings->getValue ("midiprogramchangedisabled", {}), "false");

    // The editor writes bools straight into the file; the change message brings the mirror along.
    settings->getUserSettings().setValue ("dir60", true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (settings->isDir60Enabled());
}

TEST_F (SettingsTest, UiScaleIsClampedAndKeysIgnoreCase)
{
    auto settings = make();

    const std::pair<float, double> cases[] = { { 10.0f, 6.0 }, { 0.0f, 0.1f }, { 6.0f, 6.0 }, { 0.1f, 0.1f }, { 1.5f, 1.5 }, { -3.0f, 0.1f }, { std::numeric_limits<float>::quiet_NaN(), 1.0 } };
    for (const auto& [given, expected] : cases)
    {
        settings->setUiScale (given);
        EXPECT_DOUBLE_EQ (settings->getUserSettings().getDoubleValue ("Scale"), expected) << given;
    }

    // Saved at once, not after the save timer.
    auto stored = juce::parseXML (temp.settingsFile());
    ASSERT_NE (stored, nullptr);
    EXPECT_NE (stored->toString().indexOf ("scale"), -1);
    EXPECT_EQ (settings->defaultUiScale, 1.0f);
}

TEST_F (SettingsTest, ValuesSurviveANewInstance)
{
    make()->setValue ("BrowserScale", "0.9");
    EXPECT_EQ (make()->getValue ("browserscale", "99"), "0.9");
    EXPECT_EQ (make()->getValue ("tuningDirectory", "none"), "none");
}

TEST_F (SettingsTest, SpecialPresetsDirectoryKeepsAbsolutePathsAndReplacesOthers)
{
    storeBeforeStart ("specialPresetsDirectory", "relative/presets");
    EXPECT_EQ (makeWithoutBank()->getValue ("specialPresetsDirectory", {}), KivPropertiesBase::secondPlaceholder);

    storeBeforeStart ("specialPresetsDirectory", "/does/not/exist");
    EXPECT_EQ (makeWithoutBank()->getValue ("specialPresetsDirectory", {}), "/does/not/exist");
}

TEST_F (SettingsTest, PresetsFolderPrefersTheModuleFolderThenTheUsersThenTheFallback)
{
    auto userFolder = temp.scratch ("mine");
    userFolder.createDirectory();

    auto settings = makeWithoutBank();
    const auto fallback = juce::File::addTrailingSeparator (temp.fallbackPresets().getFullPathName());
    EXPECT_EQ (settings->getPresetsDirectory(), fallback);
    EXPECT_TRUE (temp.fallbackPresets().isDirectory());

    settings->setValue ("specialPresetsDirectory", userFolder.getFullPathName());
    EXPECT_EQ (settings->getPresetsDirectory(), juce::File::addTrailingSeparator (userFolder.getFullPathName()));

    userFolder.setReadOnly (true);
    if (! userFolder.hasWriteAccess()) // running as root grants write access anyway
        EXPECT_EQ (settings->getPresetsDirectory(), fallback);
    userFolder.setReadOnly (false);

    const auto besideModule = temp.moduleFolder().getChildFile ("Kiv-Lumora/presets");
    besideModule.createDirectory();
    EXPECT_EQ (settings->getPresetsDirectory(), juce::File::addTrailingSeparator (besideModule.getFullPathName()));
}

TEST_F (SettingsTest, CleanStartUnpacksTheBankAndKeepsEntriesInsideTheFolder)
{
    const auto bank = smallBank.upToLastOccurrenceOf ("</programs>", false, false)
        + R"(<kiv curprogram="0" version="8" presetName="Out" path="../outside.plumora"/>
  <kiv curprogram="0" version="8" presetName="Abs" path="/tmp/lumora-absolute.plumora"/>
  <kiv curprogram="0" version="8" presetName="Deep" path="Bank B/../../climb.plumora"/>
</programs>)";
    juce::File ("/tmp/lumora-absolute.plumora").deleteFile();

    auto settings = make (bank);
    const auto root = temp.fallbackPresets();

    EXPECT_TRUE (root.getChildFile ("Default.plumora").existsAsFile());
    EXPECT_TRUE (root.getChildFile ("Bank A/Bass/Fat.plumora").existsAsFile());
    EXPECT_TRUE (root.getChildFile ("Bank B/Glass.plumora").existsAsFile());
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
    EXPECT_TRUE (root.getChildFile ("Default.plumora").loadFileAsString().startsWith ("<?xml"));
}

TEST_F (SettingsTest, UnpackingNeverOverwritesAndOnlyRunsOnAFolderWithoutSubfolders)
{
    const auto root = temp.fallbackPresets();

    // Only top-level files: the folder counts as empty, and those files stay as they are.
    root.createDirectory();
    root.getChildFile ("Default.plumora").replaceWithText ("mine");
    root.getChildFile ("favorite.txt").replaceWithText ("Glass");
    make();
    EXPECT_EQ (root.getChildFile ("Default.plumora").loadFileAsString(), "mine");
    EXPECT_EQ (root.getChildFile ("favorite.txt").loadFileAsString(), "Glass");
    ASSERT_TRUE (root.getChildFile ("Bank A/Bass/Fat.plumora").existsAsFile());

    // An edited factory preset survives a later start, and so does a deleted one stay deleted.
    root.getChildFile ("Bank A/Bass/Fat.plumora").replaceWithText ("edited");
    root.getChildFile ("Bank B/Glass.plumora").deleteFile();
    make();
    EXPECT_EQ (root.getChildFile ("Bank A/Bass/Fat.plumora").loadFileAsString(), "edited");
    EXPECT_FALSE (root.getChildFile ("Bank B/Glass.plumora").exists());
}

TEST_F (SettingsTest, AFolderWithOneEmptySubfolderIsLeftAlone)
{
    temp.fallbackPresets().getChildFile ("anything").createDirectory();
    auto settings = make();
    EXPECT_FALSE (settings->needsFactoryUnpack);
    EXPECT_FALSE (temp.fallbackPresets().getChildFile ("Default.plumora").exists());
}

TEST_F (SettingsTest, BrokenBanksWriteNothing)
{
    for (const juce::String bank : { juce::String ("<programs><kiv path=\"x.plumora\">"), juce::String ("<other><kiv path=\"x.plumora\"/></other>"),
                                     juce::String ("not xml at all") })
    {
        temp.fallbackPresets().deleteRecursively();
        make (bank);
        EXPECT_FALSE (temp.fallbackPresets().getChildFile ("x.plumora").exists()) << bank;
    }
}

TEST_F (SettingsTest, ExportAssemblesTheFolderIntoABankDocument)
{
    auto settings = make();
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
    for (const auto& bytes : damaged)
    {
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
    EXPECT_FALSE (file.getSiblingFile ("Kiv-Lumora.refused").exists());
}
