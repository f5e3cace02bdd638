/*
 * Tests PresetBrowser, which sits between the browser and KivCore, through its completion calls
 * for the save, load and tuning dialogs. BridgeFixture gives each test its own temporary home and
 * preset folder and replaces the bridge's prompts. confirm records the question and answers at
 * once with the answer field, and tell records the message, so tests read questions and messages
 * to see what a user would have been asked or told. Tests then check the current preset name and
 * path the bridge keeps, the files on disk, or the engine's state.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "engine/SynthEngine.h"
#include "processor/KivCore.h"
#include "processor/ParameterIds.h"
#include "support/FileWriteFaults.h"
#include "ui/browser/BrowserTestSupport.h"
#include "ui/browser/PresetBrowser.h"

using BrowserTestSupport::PresetFolder;

namespace
{
/** A processor in a home of its own, its bridge, and prompts that record instead of showing. */
struct BridgeFixture : public ::testing::Test
{
    // The home comes first so that the processor built next uses it.
    TemporaryHome home;
    KivCore core;
    PresetBrowser bridge{ core };
    PresetFolder folder;
    juce::StringArray questions, messages;
    bool answer = false;

    BridgeFixture()
    {
        // reply is called before confirm returns, so completeSave goes on synchronously with
        // whatever answer was set beforehand.
        bridge.prompts.confirm = [this] (const juce::String& q, std::function<void (bool)> reply)
        {
            questions.add (q);
            reply (answer);
        };
        bridge.prompts.tell = [this] (const juce::String& m)
        { messages.add (m); };
    }

    juce::File presetsDir() { return juce::File (core.getPresetsDirectory()); }
};
} // namespace

TEST_F (BridgeFixture, SaveCompletionNamesAndWritesTheFile)
{
    struct Case
    {
        const char* chosen;
        const char* written;
        const char* programName;
    };
    // The extension is added unless the name already ends with it in any case: "pad.txt" becomes
    // "pad.txt.plumora", while "Loud.PLUMORA" is kept and its program name drops the extension.
    const Case cases[] = {
        { "My Pad", "My Pad.plumora", "My Pad" },
        { "pad.txt", "pad.txt.plumora", "pad.txt" },
        { "Loud.PLUMORA", "Loud.PLUMORA", "Loud" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chosen);
        bridge.completeSave (folder.file (c.chosen));
        const auto written = folder.file (c.written);
        ASSERT_TRUE (written.existsAsFile());
        EXPECT_EQ (bridge.getCurrentPresetPath(), written.getFullPathName());
        EXPECT_EQ (bridge.getCurrentPresetName(), c.programName);
        const auto root = juce::parseXML (written);
        ASSERT_NE (root, nullptr);
    }
    // No case replaces a file or fails, so nothing is asked or told.
    EXPECT_TRUE (questions.isEmpty());
    EXPECT_TRUE (messages.isEmpty());
}

TEST_F (BridgeFixture, SaveCancelledChangesNothing)
{
    bridge.setCurrentPresetName ("Before");
    bridge.setCurrentPresetPath ("/before.plumora");
    // A default juce::File, as a cancelled dialog gives, must leave name, path and folder
    // untouched.
    bridge.completeSave (juce::File());
    EXPECT_EQ (bridge.getCurrentPresetName(), "Before");
    EXPECT_EQ (bridge.getCurrentPresetPath(), "/before.plumora");
    EXPECT_TRUE (folder.listing().isEmpty());
}

TEST_F (BridgeFixture, SaveAsksBeforeReplacingTheNameWithTheExtensionAdded)
{
    const auto existing = folder.addText ("Pad.plumora", "keep me");
    bridge.setCurrentPresetName ("Before");

    answer = false;
    // "Pad" becomes Pad.plumora, which exists; the dialog never saw that name, so the bridge asks.
    bridge.completeSave (folder.file ("Pad"));
    ASSERT_EQ (questions.size(), 1);
    EXPECT_TRUE (questions[0].contains ("Pad.plumora"));
    // Answering no keeps the old bytes and the current name.
    EXPECT_EQ (existing.loadFileAsString(), "keep me");
    EXPECT_EQ (bridge.getCurrentPresetName(), "Before");

    answer = true;
    // Answering yes overwrites the file and makes it current, named Pad.
    bridge.completeSave (folder.file ("Pad"));
    EXPECT_EQ (questions.size(), 2);
    EXPECT_NE (existing.loadFileAsString(), "keep me");
    EXPECT_EQ (bridge.getCurrentPresetPath(), existing.getFullPathName());
    EXPECT_EQ (bridge.getCurrentPresetName(), "Pad");

    // The dialog itself warned about a name it returned with the extension.
    bridge.completeSave (existing);
    EXPECT_EQ (questions.size(), 2);
}

TEST_F (BridgeFixture, FailedWriteIsReportedAndNotTakenAsSaved)
{
    bridge.setCurrentPresetName ("Before");
    bridge.setCurrentPresetPath ("/before.plumora");

    // Below a plain file no folder can be made, even for root; a read-only folder otherwise.
    const auto blocker = folder.addText ("not a folder", "x");
    // No folder can be made below a plain file, so the save fails with one message and the name
    // and path stay.
    bridge.completeSave (blocker.getChildFile ("Pad"));
    ASSERT_EQ (messages.size(), 1);
    EXPECT_EQ (bridge.getCurrentPresetName(), "Before");
    EXPECT_EQ (bridge.getCurrentPresetPath(), "/before.plumora");

    const auto locked = folder.file ("locked");
    locked.createDirectory();
    locked.setReadOnly (true);
    // Root may still write into a read-only folder, so this part runs only when writes are really
    // refused or the test is not root.
    if (! locked.hasWriteAccess() || geteuid() != 0)
    {
        bridge.completeSave (locked.getChildFile ("Pad"));
        EXPECT_EQ (messages.size(), 2);
        EXPECT_EQ (bridge.getCurrentPresetName(), "Before");
    }
    // Made writable again so the folder can be removed afterwards.
    locked.setReadOnly (false);
}

TEST_F (BridgeFixture, SaveProposalFollowsTheCurrentFileWhileItExists)
{
    const auto current = folder.add ("Bank/Current.plumora");
    bridge.setCurrentPresetPath (current.getFullPathName());
    // A slash in the name must not end up in the proposed file name, where it would point into
    // another folder.
    bridge.setCurrentPresetName ("Odd/Name");
    EXPECT_EQ (bridge.initialSaveFile().getParentDirectory(), current.getParentDirectory());
    EXPECT_EQ (bridge.initialSaveFile().getParentDirectory(), folder.file ("Bank"));
    EXPECT_FALSE (bridge.initialSaveFile().getFileName().contains ("/"));

    current.deleteFile();
    // Once the current file is gone, the proposal falls back to the presets folder.
    EXPECT_EQ (bridge.initialSaveFile().getParentDirectory(), presetsDir());
}

TEST_F (BridgeFixture, LoadCompletionTakesFilesFromAnywhereAndRefusesHugeOnes)
{
    // The save creates Outside.plumora in the test folder; clearing path and name afterwards means
    // only the load below can set them.
    bridge.completeSave (folder.file ("Outside"));
    const auto outside = folder.file ("Outside.plumora");
    bridge.setCurrentPresetPath ({});
    bridge.setCurrentPresetName ("Other");

    // An empty URL loads nothing and keeps the name.
    EXPECT_FALSE (bridge.completeLoad (juce::URL()));
    EXPECT_EQ (bridge.getCurrentPresetName(), "Other");

    EXPECT_TRUE (bridge.completeLoad (juce::URL (outside)));
    EXPECT_EQ (bridge.getCurrentPresetPath(), outside.getFullPathName());
    EXPECT_EQ (bridge.getCurrentPresetName(), "Outside");

    juce::String huge ("<kiv description=\"");
    // A description of 5 MiB (5,242,880 characters) makes the file too big: the load is refused
    // with one message and the current path stays.
    huge << juce::String::repeatedString ("x", 5 * 1024 * 1024) << "\"/>";
    const auto big = folder.addText ("Big.plumora", huge);
    EXPECT_FALSE (bridge.completeLoad (juce::URL (big)));
    EXPECT_EQ (messages.size(), 1);
    EXPECT_EQ (bridge.getCurrentPresetPath(), outside.getFullPathName());

    // loadPresetFile refuses the same file and tells the user again.
    bridge.loadPresetFile (big.getFullPathName());
    EXPECT_EQ (messages.size(), 2);
    EXPECT_EQ (bridge.getCurrentPresetPath(), outside.getFullPathName());

    // Missing files and folders load nothing and say nothing.
    bridge.loadPresetFile (folder.file ("missing.plumora").getFullPathName());
    bridge.loadPresetFile (folder.root.getFullPathName());
    bridge.loadPresetFile ("relative.plumora");
    EXPECT_EQ (messages.size(), 2);
    EXPECT_EQ (bridge.getCurrentPresetPath(), outside.getFullPathName());
}

TEST_F (BridgeFixture, TuningDialogStartsAtTheLastFileOrThePresetsFolder)
{
    // The stored location points at a file that does not exist, so the dialog starts in the
    // presets folder.
    core.getProperties().setValue (ParameterIds::tuningDirectory, folder.file ("gone.tun").getFullPathName());
    EXPECT_EQ (bridge.initialTuningLocation(), presetsDir());

    const auto tun = folder.addText ("scale.tun", "[Tuning]\nnote 69=6950\n");
    EXPECT_FALSE (bridge.completeTuningLoad (juce::URL()));
    EXPECT_TRUE (bridge.completeTuningLoad (juce::URL (tun)));
    // Note 69 at 6950 cents gives a pitch of 6950 / 100 = 69.5 semitones.
    EXPECT_EQ (core.getSynthEngine().getEngineState().tuningTable.pitches[69].load(), 69.5f);
    // A successful load stores the file as the next starting location.
    EXPECT_EQ (bridge.initialTuningLocation().getFullPathName(), tun.getFullPathName());
}

TEST_F (BridgeFixture, ASaveOnAFullDiskKeepsTheOldFileAndSaysWhy)
{
    const auto target = folder.file ("Pad.plumora");
    bridge.completeSave (target);
    ASSERT_TRUE (target.existsAsFile());
    bridge.setCurrentPresetName ("Before");

    answer = true; // replace it
    // The lambda performs the save for the helper and returns the messages so far for it to
    // inspect.
    BrowserTestSupport::expectAFullDiskSaveKeepsTheFile (target, target.getFullPathName(), [&]
                                                         {
                                                             bridge.completeSave (target);
                                                             return messages;
                                                         });
    // A failed replace does not count as a save, so the name set before stays.
    EXPECT_EQ (bridge.getCurrentPresetName(), "Before");
}

TEST_F (BridgeFixture, ASaveThroughALinkChangesTheFileItLeadsTo)
{
    const auto real = folder.file ("Elsewhere/Pad.plumora");
    real.getParentDirectory().createDirectory();
    bridge.completeSave (real);
    const auto link = folder.file ("Pad.plumora");
    ASSERT_TRUE (real.createSymbolicLink (link, false));

    // Bytes no save would write, so that only a save through the link can change them.
    ASSERT_TRUE (real.replaceWithText ("not written by a save"));
    answer = true;
    // Pad.plumora exists through the link, so the replace question comes and is answered yes.
    bridge.completeSave (link);
    // The link must survive; only the file it leads to is rewritten.
    EXPECT_TRUE (link.isSymbolicLink());
    const auto saved = juce::parseXML (real);
    ASSERT_NE (saved, nullptr) << real.loadFileAsString();
    EXPECT_TRUE (real.loadFileAsString().contains ("Pad")) << real.loadFileAsString();
    // The current path stays the link's path, not the real file's.
    EXPECT_EQ (bridge.getCurrentPresetPath(), link.getFullPathName());
    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");
}
