#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <set>
#include <string>
#include <thread>

#include <dirent.h>
#include <sys/file.h>
#include <sys/stat.h>

#include "state/FolderLock.h"
#include "state/KivProperties.h"
#include "state/SafeFileWriter.h"
#include "support/ProcessFaults.h"
#include "support/TemporaryHome.h"

namespace
{
const juce::String smallBank = R"(<?xml version="1.0" encoding="UTF-8"?>
<programs>
  <kiv curprogram="0" version="8" presetName="Default" path="Default.plumora"><programs><program programname="Default"/></programs></kiv>
  <kiv curprogram="0" version="4" presetName="Fat" path="Bank A/Bass/Fat.plumora"><programs><program programname="Fat" category="Bass"/></programs></kiv>
</programs>)";

struct SettingsAcrossProcesses : public ::testing::Test
{
    TemporaryHome temp;

    std::unique_ptr<KivProperties> make()
    {
        const auto* utf8 = smallBank.toRawUTF8();
        return std::make_unique<KivProperties> ("plumora", utf8, (int) std::strlen (utf8), "Kiv-Lumora", temp.moduleFolder());
    }

    std::string settingsBytes() const
    {
        juce::MemoryBlock bytes;
        temp.settingsFile().loadFileAsData (bytes);
        return bytes.toString().toStdString();
    }

    std::string namesInSettingsFolder() const
    {
        juce::StringArray names;
        for (const auto& entry : juce::RangedDirectoryIterator (temp.settingsFile().getParentDirectory(), false, "*",
                                                                juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles))
            names.add (entry.getFile().getFileName());
        names.sort (false);
        return names.joinIntoString ("|").toStdString();
    }
};

juce::String reasonOf (int error)
{
    return juce::String::fromUTF8 (std::strerror (error));
}
} // namespace

TEST_F (SettingsAcrossProcesses, WithNoFreeDescriptorASaveFailsWithItsReasonAndTheFileStaysWhole)
{
    // The user's own presets folder, so the fallback folder stays empty until something unpacks there.
    const juce::String custom = temp.scratch ("my presets").getFullPathName();
    temp.scratch ("my presets/mine").createDirectory();
    temp.settingsFile().getParentDirectory().createDirectory();
    ASSERT_TRUE (temp.settingsFile().replaceWithText ("<PROPERTIES><VALUE name=\"specialPresetsDirectory\" val=\"" + custom + "\"/></PROPERTIES>"));
    {
        auto first = make();
        first->setValue ("tuningDirectory", "/tunings/");
        first->setUiScale (2.0f);
        first->setValue ("dir60", "1");
    }
    const auto before = settingsBytes();
    const auto namesBefore = namesInSettingsFolder();

    auto settings = make();
    {
        NoFreeDescriptor limit;
        settings->setValue ("BrowserScale", "0.7");
    }
    EXPECT_TRUE (settings->getLastSaveError().contains (reasonOf (EMFILE))) << settings->getLastSaveError();
    EXPECT_FALSE (settings->getLastSaveError().contains ("locked")) << settings->getLastSaveError();
    EXPECT_EQ (settingsBytes(), before);
    EXPECT_EQ (namesInSettingsFolder(), namesBefore); // nothing set aside
    EXPECT_EQ (settings->getValue ("tuningDirectory", {}), "/tunings/"); // its own copy keeps every key

    // What a new instance finds: every key the file held, and the change that waited.
    const auto expectEveryKey = [&] (KivProperties& fresh)
    {
        EXPECT_EQ (fresh.getValue ("specialPresetsDirectory", {}), custom);
        EXPECT_EQ (fresh.getValue ("tuningDirectory", {}), "/tunings/");
        EXPECT_DOUBLE_EQ (fresh.getUserSettings().getDoubleValue ("scale"), 2.0);
        EXPECT_TRUE (fresh.isDir60Enabled());
        EXPECT_EQ (fresh.getValue ("BrowserScale", {}), "0.7");
    };
    ASSERT_TRUE (settings->saveSettings()) << settings->getLastSaveError(); // the change was kept pending
    expectEveryKey (*make());

    // An instance made with no descriptor cannot read the file: it keeps it as it was, records no
    // unpack, and its first save lays only its own change over every key of the file.
    const auto whole = settingsBytes();
    std::unique_ptr<KivProperties> blind;
    {
        NoFreeDescriptor limit;
        blind = make();
    }
    EXPECT_EQ (settingsBytes(), whole);
    EXPECT_EQ (namesInSettingsFolder(), namesBefore);
    EXPECT_FALSE (temp.fallbackPresets().getChildFile ("Default.plumora").exists());

    blind->setValue ("keyboardvisible", "1");
    ASSERT_TRUE (blind->getLastSaveError().isEmpty()) << blind->getLastSaveError();
    EXPECT_EQ (blind->getValue ("tuningDirectory", {}), "/tunings/"); // taken in with the save
    auto fresh = make();
    expectEveryKey (*fresh);
    EXPECT_EQ (fresh->getValue ("keyboardvisible", {}), "1");
    EXPECT_FALSE (fresh->getUserSettings().containsKey ("factoryPresetsUnpacking"));
}

TEST_F (SettingsAcrossProcesses, ALockAnotherProcessHoldsForThreeSecondsIsWaitedForAndThenTaken)
{
    auto settings = make();
    const auto folder = temp.settingsFile().getParentDirectory().getFullPathName().toStdString();

    // The holder says so just before it lets go; a save that returns without that word did not wait.
    int locked[2], lettingGo[2];
    ASSERT_EQ (::pipe (locked), 0);
    ASSERT_EQ (::pipe2 (lettingGo, O_NONBLOCK), 0);
    const auto holder = startChild ([&]
                                    {
                                        const int fd = ::open (folder.c_str(), O_RDONLY | O_DIRECTORY);
                                        if (fd < 0 || ::flock (fd, LOCK_EX) != 0)
                                            return 1;
                                        const char byte = 1;
                                        if (::write (locked[1], &byte, 1) != 1)
                                            return 1;
                                        ::sleep (3);
                                        if (::write (lettingGo[1], &byte, 1) != 1)
                                            return 1;
                                        return 0; // the lock goes with the process
                                    });
    ASSERT_GT (holder, 0);
    ::close (locked[1]);
    ::close (lettingGo[1]);
    char byte = 0;
    ASSERT_EQ (::read (locked[0], &byte, 1), 1);
    ::close (locked[0]);

    settings->setValue ("tuningDirectory", "/waited/");
    EXPECT_TRUE (settings->getLastSaveError().isEmpty()) << settings->getLastSaveError();
    EXPECT_EQ (::read (lettingGo[0], &byte, 1), 1) << "the save returned while the other process held the lock";
    ::close (lettingGo[0]);
    EXPECT_EQ (waitForChild (holder), 0);
    EXPECT_TRUE (temp.settingsFile().loadFileAsString().contains ("/waited/"));
    EXPECT_EQ (make()->getValue ("tuningDirectory", {}), "/waited/");
}

TEST (FolderLock, AWaitThatRunsOutSaysSoAndTheNextOneIsShortUntilTheLockIsHadAgain)
{
    TemporaryHome temp;
    const auto folder = temp.scratch ("locked");
    folder.createDirectory();

    // Another open description of the folder holds it, as another process would.
    const int holder = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ (::flock (holder, LOCK_EX), 0);
    // Each wait lasts its limit: the first its own, the next the short one (bounds wide enough for
    // a loaded machine; the lock's waits are the behaviour here).
    const auto msOfWait = [&] (int limitMs, const juce::String& failure)
    {
        const auto start = std::chrono::steady_clock::now();
        const FolderLock lock (folder, limitMs);
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start).count();
        EXPECT_FALSE (lock.isHeld());
        EXPECT_EQ (lock.getFailure(), failure);
        return waited;
    };
    const auto first = msOfWait (100, "has been locked by another program for over 100 ms");
    EXPECT_GE (first, 100);
    const auto second = msOfWait (4000, "has been locked by another program for over 250 ms");
    EXPECT_GE (second, 250);
    EXPECT_LT (second, 2500);
    ::close (holder);

    {
        const FolderLock free (folder, 2000);
        EXPECT_TRUE (free.isHeld()) << free.getFailure();
    }
    const FolderLock missing (temp.scratch ("missing"));
    EXPECT_FALSE (missing.isHeld());
    EXPECT_EQ (missing.getFailure(), "cannot be opened to lock it (" + reasonOf (ENOENT) + ")");
}

TEST_F (SettingsAcrossProcesses, UnderUmask077TheSettingsAndTheUnpackedPresetsAreTheOwnersAlone)
{
    const auto previous = ::umask (077);
    make();
    ::umask (previous);

    for (const auto& file : { temp.settingsFile(), temp.fallbackPresets().getChildFile ("Default.plumora"),
                              temp.fallbackPresets().getChildFile ("Bank A/Bass/Fat.plumora") })
    {
        struct stat info {};
        ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &info), 0) << file.getFullPathName();
        EXPECT_EQ (info.st_mode & 07777, 0600u) << file.getFullPathName();
    }
}

namespace
{
/** The writer's temporary files for a target: ".<name>.lumora-write.XXXXXX" beside it. */
juce::StringArray temporariesOf (const juce::File& target)
{
    juce::StringArray names;
    const auto prefix = "." + target.getFileName() + ".lumora-write.";
    for (const auto& entry : juce::RangedDirectoryIterator (target.getParentDirectory(), false, "*", juce::File::findFiles))
    {
        const auto name = entry.getFile().getFileName();
        if (name.startsWith (prefix) && name.length() == prefix.length() + 6)
            names.add (name);
    }
    return names;
}

/** Whether a process holds a lock on the file, as a writer does from just after it created it. */
bool isLocked (const juce::File& file)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    const bool locked = fd >= 0 && ::flock (fd, LOCK_EX | LOCK_NB) != 0;
    if (fd >= 0)
        ::close (fd);
    return locked;
}

/** A child that saves the target again and again, stopped where it has a temporary file there:
    in the middle of a save (and, when asked, past the moment it locks it). */
pid_t writerStoppedMidSave (const juce::File& target, bool holdingItsLock = false)
{
    const std::string bytes (1 << 20, 'x');
    const auto pid = startChild ([&]() -> int
                                 {
                                     for (;;)
                                         SafeFileWriter::replaceFile (target, bytes.data(), bytes.size());
                                 });
    for (int attempt = 0; attempt < 20000; ++attempt)
    {
        ::kill (pid, SIGSTOP);
        int status = 0;
        ::waitpid (pid, &status, WUNTRACED);
        const auto temporaries = temporariesOf (target);
        if (temporaries.size() == 1 && (! holdingItsLock || isLocked (target.getSiblingFile (temporaries[0]))))
            return pid;
        ::kill (pid, SIGCONT);
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
    ::kill (pid, SIGKILL);
    waitForChild (pid);
    return -1;
}
} // namespace

TEST_F (SettingsAcrossProcesses, AStartRemovesWhatKilledWritersLeftAndKeepsALiveWritersFile)
{
    make(); // the settings file and the factory bank in the fallback folder
    const auto presets = temp.fallbackPresets();
    const juce::File killedTargets[] = { temp.settingsFile(), presets.getChildFile ("favorite.txt"), presets.getChildFile ("Default.plumora"),
                                         presets.getChildFile ("Bank A/Bass/Fat.plumora") };
    for (const auto& target : killedTargets)
    {
        SCOPED_TRACE (target.getFullPathName());
        const auto writer = writerStoppedMidSave (target);
        ASSERT_GT (writer, 0) << "never caught in the middle of a save";
        ::kill (writer, SIGKILL);
        waitForChild (writer);
        ASSERT_EQ (temporariesOf (target).size(), 1);
    }

    const auto liveTarget = presets.getChildFile ("Bank A/Bass/Live.plumora");
    const auto live = writerStoppedMidSave (liveTarget, true);
    ASSERT_GT (live, 0);
    const auto liveTemporary = temporariesOf (liveTarget);

    // Only what the writer marks as its own goes: a user's copies, another program's file in
    // flight (written without a lock), an earlier build's unmarked temporary, and anything reached
    // through a link stay.
    const auto outside = temp.scratch ("outside");
    ASSERT_TRUE (outside.getChildFile ("Bank").createDirectory());
    const auto outsideLeftover = outside.getChildFile ("Bank/.Far.plumora.lumora-write.ABCDEF");
    const auto outsideFile = outside.getChildFile ("Lead.plumora");
    ASSERT_TRUE (outsideLeftover.replaceWithText ("far") && outsideFile.replaceWithText ("far"));
    ASSERT_TRUE (outside.getChildFile ("Bank").createSymbolicLink (presets.getChildFile ("Linked"), true));
    ASSERT_TRUE (outsideFile.createSymbolicLink (presets.getChildFile (".Lead.plumora.lumora-write.AbCd12"), true));

    const juce::String longName (std::string (64, 'L'));
    const juce::File kept[] = { presets.getChildFile (".Lead.plumora.backup"), presets.getChildFile (".favorite.txt.before"),
                                presets.getChildFile ("Bank A/.Pad.plumora.copy01"), presets.getChildFile (".Synced.plumora.a1B2c3"),
                                presets.getChildFile ("." + longName + ".backup"), presets.getChildFile (".Fat.plumora.ABCDEF"),
                                presets.getChildFile (".notes.txt.lumora-write.abcdef"), temp.settingsFile().getSiblingFile (".other.xml.ABCDEF"),
                                temp.settingsFile().getSiblingFile ("." + temp.settingsFile().getFileName() + ".AbCdEf") };
    for (const auto& file : kept)
        ASSERT_TRUE (file.replaceWithText ("mine"));
    ASSERT_TRUE (presets.getChildFile (".Folder.plumora.lumora-write.ABCDEF").createDirectory());

    make(); // the next start
    for (const auto& target : killedTargets)
        EXPECT_TRUE (temporariesOf (target).isEmpty()) << target.getFullPathName();
    EXPECT_EQ (temporariesOf (liveTarget).joinIntoString ("|"), liveTemporary.joinIntoString ("|")); // its writer still runs
    for (const auto& file : kept)
        EXPECT_EQ (file.loadFileAsString(), "mine") << file.getFullPathName();
    EXPECT_TRUE (presets.getChildFile (".Folder.plumora.lumora-write.ABCDEF").isDirectory());
    EXPECT_TRUE (presets.getChildFile (".Lead.plumora.lumora-write.AbCd12").isSymbolicLink());
    EXPECT_EQ (outsideFile.loadFileAsString(), "far");
    EXPECT_EQ (outsideLeftover.loadFileAsString(), "far");

    ::kill (live, SIGKILL);
    waitForChild (live);
    make();
    EXPECT_TRUE (temporariesOf (liveTarget).isEmpty());
}

namespace
{
/** Every entry below the folder, by its raw name bytes (so names that are not UTF-8 count too). */
std::set<std::string> everythingBelow (const std::string& folder)
{
    std::set<std::string> found;
    if (DIR* dir = ::opendir (folder.c_str()))
    {
        while (const auto* entry = ::readdir (dir))
        {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            const auto path = folder + "/" + name;
            found.insert (path);
            if (entry->d_type == DT_DIR)
                found.merge (everythingBelow (path));
        }
        ::closedir (dir);
    }
    return found;
}
} // namespace

TEST (SettingsHome, AHomeFolderWhosePathIsNotUtf8IsNeverWrittenAndTheEditorIsToldOnce)
{
    TemporaryHome temp;
    const auto root = temp.scratch ("x").getParentDirectory().getFullPathName().toStdString();
    const auto home = root + "/caf\xe9"; // Latin-1
    ASSERT_EQ (::mkdir (home.c_str(), 0700), 0);
    ::setenv ("HOME", home.c_str(), 1);
    const auto before = everythingBelow (root);

    {
        const auto* bank = smallBank.toRawUTF8();
        KivProperties settings ("plumora", bank, (int) std::strlen (bank), "Kiv-Lumora", temp.moduleFolder());
        const auto told = settings.takeSaveErrorToShow();
        EXPECT_TRUE (told.contains ("not valid UTF-8")) << told;

        settings.setValue ("dir60", "1");
        EXPECT_TRUE (settings.isDir60Enabled()); // kept while the plug-in runs
        EXPECT_FALSE (settings.saveSettings());
        EXPECT_TRUE (settings.getLastSaveError().contains ("not valid UTF-8"));
        EXPECT_TRUE (settings.takeSaveErrorToShow().isEmpty()); // once
        settings.getPresetsDirectory();
        settings.exportFactoryBank();
    }
    EXPECT_EQ (everythingBelow (root), before); // nothing inside the home folder, nothing beside it
    ::rmdir (home.c_str());
}
