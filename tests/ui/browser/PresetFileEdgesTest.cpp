/*
 * Exercises preset file handling against a real file system: two names for one file, links that
 * lead nowhere or loop, a read-only preset, a file removed after it was selected, names too long
 * for the names derived from them, entries the scan has to leave out, a menu over linked folders,
 * and a scan stuck in the file system. OddPresetsPlace builds each tree, and its snapshot records
 * every entry, so most tests end by asserting that nothing except the intended change happened.
 * PresetBrowserModel is driven directly, and scanned waits for its background scan. Watchdog
 * bounds a step that might never return, and removeDeepTree clears folders whose full paths are
 * too long to use.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <set>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "processor/KivCore.h"
#include "state/PresetList.h"
#include "state/SafeFileWriter.h"
#include "support/FileWriteFaults.h"
#include "ui/browser/BrowserTestSupport.h"
#include "ui/browser/KivPresetBrowserComponent.h"
#include "ui/browser/OddPresetFilesTest.h"
#include "ui/browser/PresetBrowser.h"
#include "ui/browser/PresetBrowserModel.h"
#include "ui/browser/PresetChooser.h"
#include "ui/browser/PresetFavourites.h"

using BrowserTestSupport::pumpUntil;
namespace ops = PresetFileOperations;

namespace
{
// Runs the message loop until the model reports no scan in progress; false if that never happens
// before the timeout.
bool scanned (PresetBrowserModel& model) { return pumpUntil ([&] { return ! model.isScanning(); }); }

juce::StringArray namesOf (const juce::Array<PresetMetadata>& records)
{
    juce::StringArray names;
    for (const auto& r : records)
        names.add (r.name);
    return names;
}

// A raw path string for the POSIX calls that bypass JUCE.
std::string presetPath (const OddPresetsPlace& place, const std::string& relative) { return place.presetsPath() + "/" + relative; }

/** Ends the test process as failed when the guarded work has not finished in a generous time: a
    fault that never returns would otherwise hang the whole run. */
class Watchdog
{
public:
    // The thread waits up to 20 seconds for the destructor to set finished; on timeout it records
    // a failure, flushes output and ends the process without running destructors, so a stuck
    // thread cannot block the exit.
    explicit Watchdog (const char* what) : thread ([this, what]
                                                   {
                                                       std::unique_lock<std::mutex> hold (lock);
                                                       if (! done.wait_for (hold, std::chrono::seconds (20), [this] { return finished; }))
                                                       {
                                                           ADD_FAILURE() << what << " did not finish";
                                                           std::fflush (nullptr);
                                                           std::_Exit (1);
                                                       }
                                                   })
    {
    }

    // finished is set under the lock so the waiting predicate sees it before the notify, then the
    // thread is joined.
    ~Watchdog()
    {
        {
            const std::lock_guard<std::mutex> hold (lock);
            finished = true;
        }
        done.notify_all();
        thread.join();
    }

private:
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    std::thread thread;
};

/** Gives a folder and what is in it to the unprivileged user the tests check access as, so that
    this user may write there as the owner would. */
void giveToUser (const std::string& path)
{
    // Changing a file's owner needs root; run as another user the call is skipped, and its result
    // is ignored either way.
    if (::geteuid() == 0)
    {
        [[maybe_unused]] const auto changed = ::chown (path.c_str(), 65534, 65534);
    }
}

/** Removes a folder tree too deep for its paths, one level at a time through folder handles. */
void removeDeepTree (int parent, const char* name)
{
    // O_NOFOLLOW keeps a link from being descended, and opening relative to the parent handle
    // keeps every call short of the path limit.
    const int fd = ::openat (parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0)
    {
        if (DIR* dir = ::fdopendir (fd))
        {
            std::vector<std::pair<std::string, bool>> entries;
            // All names are collected first, then removed, so the directory is not changed while
            // readdir walks it; d_type says which ones to recurse into.
            while (const auto* e = ::readdir (dir))
                if (std::string (e->d_name) != "." && std::string (e->d_name) != "..")
                    entries.emplace_back (e->d_name, e->d_type == DT_DIR);
            for (const auto& [entry, isFolder] : entries)
                if (isFolder)
                    removeDeepTree (fd, entry.c_str());
                else
                    ::unlinkat (fd, entry.c_str(), 0);
            ::closedir (dir);
        }
        else
        {
            ::close (fd);
        }
    }
    ::unlinkat (parent, name, AT_REMOVEDIR);
}
} // namespace

TEST (PresetFileEdges, ARenameOntoAnotherNameOfTheSameFileIsRefused)
{
    // "Warm" and "warm" lead to one file: through a link, or as two hard links of it.
    for (const bool symbolic : { true, false })
    {
        SCOPED_TRACE (symbolic ? "symbolic link" : "hard link");
        OddPresetsPlace place;
        place.write ("presets/Bank/warm.plumora", OddPresetsPlace::document ("author=\"Real\""));
        if (symbolic)
            place.link ("presets/Bank/Warm.plumora", "warm.plumora");
        else
            ASSERT_EQ (::link (presetPath (place, "Bank/warm.plumora").c_str(), presetPath (place, "Bank/Warm.plumora").c_str()), 0);
        const auto before = place.snapshot();

        PresetBrowserModel model (place.presets());
        model.rescan();
        ASSERT_TRUE (scanned (model));
        auto names = namesOf (model.allRecords);
        names.sort (false);
        // Both names are listed as separate rows, though they lead to one file.
        ASSERT_EQ (names, juce::StringArray ({ "Warm", "warm" }));
        const auto linkPath = place.presets().getChildFile ("Bank/Warm.plumora").getFullPathName();

        // Renaming Warm to warm is refused because the target name already leads to the same file.
        const auto outcome = model.rename (linkPath, "warm");
        EXPECT_FALSE (outcome.ok);
        EXPECT_EQ (outcome.message, "A preset named \"warm\" already exists.");
        // Moving without replacing refuses for the same reason, checked on the file operation
        // directly.
        EXPECT_FALSE (ops::moveWithoutReplacing (juce::File (linkPath), place.presets().getChildFile ("Bank/warm.plumora")));
        EXPECT_GE (model.rowOfPath (linkPath), 0);
        EXPECT_EQ (place.snapshot(), before);
    }
}

TEST (PresetFileEdges, ANameTakenByALinkThatLeadsNowhereIsNotFree)
{
    OddPresetsPlace place;
    const auto pad = OddPresetsPlace::document ("author=\"Pad\"");
    place.write ("presets/Bank/Pad.plumora", pad);
    place.write ("elsewhere/kept.txt", "kept");
    // Each name an operation would pick first leads out of the presets folder, to nothing.
    place.link ("presets/Bank/Pad_000.plumora", "../../elsewhere/copied-here.plumora");
    place.link ("presets/Bank/Pad.plumora.plumora.deleted", "../../elsewhere/deleted-here.plumora");
    const auto padFile = place.presets().getChildFile ("Bank/Pad.plumora");
    const auto before = place.snapshot();

    // Pad_000 is taken by a link to nothing, so the first free sibling is Pad_001.
    EXPECT_EQ (ops::uniqueSibling (padFile).getFileName(), "Pad_001.plumora");

    const auto copied = ops::copy (padFile);
    ASSERT_TRUE (copied.ok) << copied.message;
    EXPECT_EQ (copied.file.getFileName(), "Pad_001.plumora");
    auto afterCopy = place.snapshot();
    // The snapshot stores a regular file as "file:" followed by its bytes, so this shows the
    // copy's contents match the original.
    EXPECT_EQ (afterCopy["presets/Bank/Pad_001.plumora"], "file:" + pad);
    afterCopy.erase ("presets/Bank/Pad_001.plumora");
    EXPECT_EQ (afterCopy, before);

    // Creating a new file never follows a link, not even one whose target is missing.
    const auto made = SafeFileWriter::createNewFile (place.presets().getChildFile ("Bank/Pad_000.plumora"), "x", 1);
    EXPECT_FALSE (made.wasOk());
    EXPECT_EQ (made.getErrorMessage(), "a file of that name is already there");

    const auto withCopy = place.snapshot();
    const auto deleted = ops::moveToDeleted (padFile);
    ASSERT_TRUE (deleted.ok) << deleted.message;
    // The first deleted name is taken by a link, so a numbered suffix is added and the result is
    // Pad.plumora.plumora_000.deleted.
    EXPECT_EQ (deleted.file.getFileName(), "Pad.plumora.plumora_000.deleted");
    auto afterDelete = place.snapshot();
    EXPECT_EQ (afterDelete["presets/Bank/Pad.plumora.plumora_000.deleted"], "file:" + pad);
    afterDelete.erase ("presets/Bank/Pad.plumora.plumora_000.deleted");
    auto expected = withCopy;
    expected.erase ("presets/Bank/Pad.plumora");
    // The original is gone, moved into the deleted file, and both links are untouched.
    EXPECT_EQ (afterDelete, expected);
}

TEST (PresetFileEdges, AReadOnlyPresetIsNotReplacedByAnInformationSave)
{
    OddPresetsPlace place;
    place.write ("presets/Locked.plumora", OddPresetsPlace::document ("author=\"Ann\""));
    place.write ("presets/Open.plumora", OddPresetsPlace::document ("author=\"Ann\""));
    // A user's own folder and files; the user took the write permission from one preset.
    for (const auto* name : { "", "/Locked.plumora", "/Open.plumora" })
        giveToUser (place.presetsPath() + name);
    // Read-only for everyone, owner included.
    ASSERT_EQ (::chmod (presetPath (place, "Locked.plumora").c_str(), 0444), 0);
    const auto before = place.snapshot();

    PresetBrowserModel model (place.presets());
    ops::InfoEdits edits;
    edits.authorEdited = true;
    edits.author = "Bob";
    const auto problems = [&]
    {
        // The unprivileged access lasts only for the write, so root's ability to write anywhere
        // cannot hide the refusal.
        const UnprivilegedFileAccess user;
        return model.writeInfo ({ place.presets().getChildFile ("Locked.plumora").getFullPathName(),
                                  place.presets().getChildFile ("Open.plumora").getFullPathName() },
                                edits);
    }();
    // Only the read-only file is reported; the writable one is still written.
    EXPECT_EQ (problems, juce::StringArray ("\"Locked\" was not changed: the file is read-only."));

    auto after = place.snapshot();
    EXPECT_TRUE (juce::String (after["presets/Open.plumora"]).contains ("author=\"Bob\""));
    after.erase ("presets/Open.plumora");
    auto expected = before;
    expected.erase ("presets/Open.plumora");
    EXPECT_EQ (after, expected);

    struct stat info {};
    ASSERT_EQ (::stat (presetPath (place, "Locked.plumora").c_str(), &info), 0);
    // The permission bits stay exactly as the user set them.
    EXPECT_EQ (info.st_mode & 07777, 0444u);
}

TEST (PresetFileEdges, AnInformationSaveWritesEveryFileThereAndNamesTheOnesGone)
{
    OddPresetsPlace place;
    for (const auto* name : { "A", "B", "C" })
        place.write ("presets/Bank/" + std::string (name) + ".plumora", OddPresetsPlace::document ("author=\"Ann\""));

    PresetBrowserModel model (place.presets());
    model.rescan();
    ASSERT_TRUE (scanned (model));
    // Paths are captured before the middle file is removed, as rows already selected would be.
    const juce::StringArray selected{ model.filteredRecords[0].path, model.filteredRecords[1].path, model.filteredRecords[2].path };

    // Another program removes the middle one while the three rows are selected.
    ASSERT_EQ (std::remove (presetPath (place, "Bank/B.plumora").c_str()), 0);
    const auto before = place.snapshot();

    ops::InfoEdits edits;
    edits.descriptionEdited = true;
    edits.description = "shared";
    // Only the missing file is named; the other two are still written.
    EXPECT_EQ (model.writeInfo (selected, edits), juce::StringArray ("\"B\" was not changed: the file is no longer there."));

    auto after = place.snapshot();
    for (const auto* name : { "presets/Bank/A.plumora", "presets/Bank/C.plumora" })
    {
        EXPECT_TRUE (juce::String (after[name]).contains ("description=\"shared\"")) << name;
        after.erase (name);
    }
    auto expected = before;
    expected.erase ("presets/Bank/A.plumora");
    expected.erase ("presets/Bank/C.plumora");
    EXPECT_EQ (after, expected);
    // The model's rows for the files that were written carry the new description at once.
    EXPECT_EQ (model.filteredRecords[0].description, "shared");
    EXPECT_EQ (model.filteredRecords[2].description, "shared");
}

TEST (PresetFileEdges, ANameTooLongForItsDerivedNamesIsRefused)
{
    OddPresetsPlace place;
    place.write ("presets/Pad.plumora", OddPresetsPlace::document());
    const auto pad = place.presets().getChildFile ("Pad.plumora");
    const auto before = place.snapshot();

    // The deleted name adds 28 bytes to the name: 227 is the most a 255-byte file name allows.
    const auto tooLong = juce::String::repeatedString ("n", 240);
    // 240 bytes is over the 227 limit, so the rename fails before anything on disk changes.
    const auto refused = ops::rename (pad, tooLong);
    EXPECT_FALSE (refused.ok);
    EXPECT_EQ (refused.message, "A preset name can be at most 227 bytes long; this one has 240.");
    EXPECT_EQ (place.snapshot(), before);

    // The longest name accepted can still be copied and deleted.
    const auto renamed = ops::rename (pad, juce::String::repeatedString ("n", 227));
    ASSERT_TRUE (renamed.ok) << renamed.message;
    const auto copied = ops::copy (renamed.file);
    ASSERT_TRUE (copied.ok) << copied.message;
    const auto deleted = ops::moveToDeleted (renamed.file);
    ASSERT_TRUE (deleted.ok) << deleted.message;
    const auto deletedAgain = ops::moveToDeleted (copied.file);
    ASSERT_TRUE (deletedAgain.ok) << deletedAgain.message;

    // The save dialog refuses the same name before writing anything.
    const TemporaryHome home;
    KivCore core;
    PresetBrowser bridge (core);
    juce::StringArray messages;
    bridge.prompts.tell = [&] (const juce::String& m)
    { messages.add (m); };
    const auto saved = place.snapshot();
    // The save path goes through the bridge, which reports the same message through tell and
    // writes nothing.
    bridge.completeSave (place.presets().getChildFile (tooLong));
    EXPECT_EQ (messages, juce::StringArray ("A preset name can be at most 227 bytes long; this one has 240."));
    EXPECT_EQ (place.snapshot(), saved);
    EXPECT_NE (bridge.getCurrentPresetName(), tooLong);
}

TEST (PresetFileEdges, EveryKindOfEntryLeftOutIsCountedAndNamed)
{
    OddPresetsPlace place;
    place.write ("presets/Good.plumora", OddPresetsPlace::document());
    // Two links lead nowhere (one named as a file, one as a folder) and two loop into each other.
    place.link ("presets/Gone.plumora", "missing.plumora");
    place.link ("presets/GoneFolder", "../nowhere");
    place.link ("presets/LoopA", "LoopB");
    place.link ("presets/LoopB", "LoopA");
    place.write ("presets/Locked/Hidden.plumora", OddPresetsPlace::document());
    // Mode 0 makes the folder unreadable to anyone but root.
    ASSERT_EQ (::chmod (presetPath (place, "Locked").c_str(), 0), 0);

    // A chain of folders deeper than a path may be, with a preset on every level.
    const std::string level (250, 'd');
    // Runs at scope end even when an assertion returns early: it restores the locked folder's
    // mode, then removes the deep tree through folder handles.
    const struct DeepTreeRemover
    {
        const OddPresetsPlace& place;
        const std::string& level;
        ~DeepTreeRemover()
        {
            ::chmod ((place.presetsPath() + "/Locked").c_str(), 0755);
            const int presets = ::open (place.presetsPath().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            removeDeepTree (presets, level.c_str());
            ::close (presets);
        }
    } remover{ place, level };
    int depth = 0;
    {
        // The tree is built one level at a time through handles, so no call ever needs the full
        // path.
        int fd = ::open (place.presetsPath().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE (fd, 0);
        for (; depth < 20; ++depth)
        {
            ASSERT_EQ (::mkdirat (fd, level.c_str(), 0755), 0);
            const int next = ::openat (fd, level.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close (fd);
            ASSERT_GE (next, 0);
            fd = next;
            const int preset = ::openat (fd, "p.plumora", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            const auto bytes = OddPresetsPlace::document();
            ASSERT_EQ (::write (preset, bytes.data(), bytes.size()), (ssize_t) bytes.size());
            ::close (preset);
        }
        ::close (fd);
    }
    // A valid first line followed by maxBytes more bytes puts the favourites file over its limit.
    place.write ("presets/favorite.txt", "Good\r\n" + std::string ((size_t) PresetFavourites::maxBytes, 'x'));
    const auto before = place.snapshot();

    // A folder the user cannot read: as an ordinary user (root reads it whatever its mode).
    {
        // Root reads the folder whatever its mode, so the unreadable folder is counted only as the
        // unprivileged user.
        const UnprivilegedFileAccess user;
        EXPECT_EQ (listPresetFolder (place.presets(), "plumora").leftOut.unreadableFolders, 1);
    }

    PresetBrowserModel model (place.presets());
    model.rescan();
    ASSERT_TRUE (scanned (model));
    const auto listed = model.allRecords.size();
    // The shallow deep presets and Good are listed, but not every level, since some paths are too
    // long.
    EXPECT_GT (listed, 3);
    EXPECT_LT (listed, depth + 2);
    EXPECT_EQ (model.leftOut.danglingLinks, 2);
    EXPECT_EQ (model.leftOut.linkLoops, 2);
    EXPECT_GE (model.leftOut.pathsTooLong, 1);
    EXPECT_EQ (model.favouritesProblem, "No favourites are shown: favorite.txt is larger than 1 MiB.");

    // The unreadable-folder and path counts depend on who runs the test, so fixed numbers are used
    // to check the wording.
    PresetsLeftOut leftOut = model.leftOut;
    leftOut.unreadableFolders = 1;
    leftOut.pathsTooLong = 1;
    EXPECT_EQ (KivPresetBrowserComponent::leftOutText (leftOut, model.favouritesProblem),
               "Not read: 2 links that lead nowhere, 2 links that loop, 1 folder that cannot be read, "
               "1 file or folder whose path is too long. No favourites are shown: favorite.txt is larger than 1 MiB.");

    EXPECT_EQ (place.snapshot(), before);
}

TEST (PresetFileEdges, LeftOutTextNamesEveryKind)
{
    // In the expected texts, the first two counts are preset files left out and the last four are
    // entries not read; one gives the singular form and more give the plural.
    const struct
    {
        PresetsLeftOut leftOut;
        const char* favourites;
        const char* text;
    } cases[] = {
        { {}, "", "" },
        { { 0, 0, 1, 0, 0, 0 }, "", "Not read: 1 link that leads nowhere." },
        { { 0, 0, 0, 1, 0, 0 }, "", "Not read: 1 link that loops." },
        { { 0, 0, 0, 0, 3, 0 }, "", "Not read: 3 folders that cannot be read." },
        { { 0, 0, 0, 0, 0, 2 }, "", "Not read: 2 files or folders whose paths are too long." },
        { { 1, 0, 0, 0, 1, 0 }, "", "1 preset file was left out: 1 with a name that is not UTF-8. Also not read: 1 folder that cannot be read." },
        { {}, "No favourites are shown: favorite.txt is not a regular file.", "No favourites are shown: favorite.txt is not a regular file." },
    };
    for (const auto& c : cases)
        EXPECT_EQ (KivPresetBrowserComponent::leftOutText (c.leftOut, c.favourites), c.text);
}

TEST (PresetFileEdges, ThePresetMenuShowsEachFolderOnce)
{
    OddPresetsPlace place;
    place.write ("presets/Bank/One.plumora", OddPresetsPlace::document());
    // A link from inside a bank back to the presets folder itself.
    place.link ("presets/Bank/Loop", "..");
    // A big tree beside the presets folder, linked in twice, with a link back into the presets.
    for (int i = 0; i < 40; ++i)
        place.write ("big/F" + std::to_string (i) + "/P" + std::to_string (i) + ".plumora", OddPresetsPlace::document());
    // The linked tree links back into the presets folder, which is already being read.
    place.link ("big/Back", "../presets");
    place.link ("presets/Big", "../big");
    place.link ("presets/Big Again", "../big");
    const auto before = place.snapshot();

    juce::PopupMenu menu;
    std::map<int, juce::String> paths;
    int folders = 0, items = 0;
    buildPresetMenu (menu, paths, place.presets().getFullPathName(), "plumora", {}, folders, items);

    // One item per preset file, and one folder read per folder on disk.
    EXPECT_EQ (paths.size(), 41u);
    // The presets root, Bank, the linked tree through Big, and its 40 folders; Loop, Back and Big
    // Again are skipped as folders already read.
    EXPECT_EQ (folders, 1 + 1 + 1 + 40);
    std::set<juce::String> real;
    for (const auto& [id, path] : paths)
        real.insert (juce::File (path).getLinkedTarget().getFullPathName());
    EXPECT_EQ (real.size(), paths.size());

    juce::StringArray topLevel;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        topLevel.add (it.getItem().text);
    // Big Again leads to the same folder as Big, so only the first by name appears.
    EXPECT_EQ (topLevel, juce::StringArray ({ "Bank", "Big" }));
    EXPECT_EQ (place.snapshot(), before);
}

TEST (PresetFileEdges, ClosingNeverWaitsForAScanStuckInTheFileSystem)
{
    OddPresetsPlace place;
    place.write ("presets/Bank/One.plumora", OddPresetsPlace::document());
    const auto before = place.snapshot();

    // Stands in for a folder whose file system stopped answering: the scan waits at the gate.
    struct Gate
    {
        std::mutex lock;
        std::condition_variable changed;
        bool entered = false, open = false, finished = false;
    };
    auto gate = std::make_shared<Gate>();
    // Lets the test watch the gate without keeping it alive, so expiry shows the scan released its
    // closure.
    const std::weak_ptr<Gate> gateSeen = gate;

    // The model takes a scan function in place of the plain PresetScanJob::run; this one blocks at
    // the gate before scanning.
    auto model = std::make_unique<PresetBrowserModel> (place.presets(), [gate] (const juce::File& root, const PresetScanJob::ShouldStop& stop)
                                                       {
                                                           {
                                                               std::unique_lock<std::mutex> hold (gate->lock);
                                                               gate->entered = true;
                                                               gate->changed.notify_all();
                                                               gate->changed.wait (hold, [&] { return gate->open; });
                                                           }
                                                           auto result = PresetScanJob::run (root, stop);
                                                           const std::lock_guard<std::mutex> hold (gate->lock);
                                                           gate->finished = true;
                                                           gate->changed.notify_all();
                                                           return result;
                                                       });
    int deliveries = 0;
    model->onRecordsReady = [&]
    { ++deliveries; };
    model->rescan();
    // From here only the scan's closure keeps the gate alive.
    gate.reset();

    {
        auto shared = gateSeen.lock();
        ASSERT_NE (shared, nullptr);
        std::unique_lock<std::mutex> hold (shared->lock);
        // Waits until the scan is actually blocked before closing the model.
        ASSERT_TRUE (shared->changed.wait_for (hold, std::chrono::seconds (20), [&] { return shared->entered; }));
    }

    {
        // Destroying the model must return while the scan is still blocked; the watchdog fails the
        // run after 20 seconds otherwise.
        const Watchdog watchdog ("closing the browser's model during a stuck scan");
        model.reset();
    }

    // The file system answers again: the scan ends on its own, delivers nothing and lets go of
    // everything it held.
    {
        auto shared = gateSeen.lock();
        ASSERT_NE (shared, nullptr);
        std::unique_lock<std::mutex> hold (shared->lock);
        shared->open = true;
        shared->changed.notify_all();
        // Once open, the scan runs to the end and marks finished.
        ASSERT_TRUE (shared->changed.wait_for (hold, std::chrono::seconds (20), [&] { return shared->finished; }));
    }
    EXPECT_TRUE (pumpUntil ([&] { return gateSeen.expired(); }, 20000));
    // A short pump gives any late delivery the chance to arrive before the count is checked.
    pumpUntil ([] { return false; }, 50);
    EXPECT_EQ (deliveries, 0);
    EXPECT_EQ (place.snapshot(), before);
}

TEST (PresetFileEdges, ALongLeftOutNoteIsShownWhole)
{
    const TemporaryHome home;
    KivCore core;
    PresetBrowser bridge{ core };
    bridge.prompts = {};
    const auto presets = core.getPresetsDirectory().toStdString();
    // One entry for each kind the note names: a link to nothing, a pair of looping links, a FIFO,
    // a file whose name is not UTF-8, and a favourites file one byte over the limit.
    ASSERT_EQ (::symlink ("missing.plumora", (presets + "/Gone.plumora").c_str()), 0);
    ASSERT_EQ (::symlink ("LoopB", (presets + "/LoopA").c_str()), 0);
    ASSERT_EQ (::symlink ("LoopA", (presets + "/LoopB").c_str()), 0);
    ASSERT_EQ (::mkfifo ((presets + "/Pipe.plumora").c_str(), 0644), 0);
    const int latin1 = ::open ((presets + "/Caf\xe9.plumora").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE (latin1, 0);
    ::close (latin1);
    ASSERT_TRUE (juce::File (core.getPresetsDirectory()).getChildFile ("favorite.txt").replaceWithText (juce::String::repeatedString ("x", (int) PresetFavourites::maxBytes + 1)));

    juce::Component panel;
    panel.setSize (1195, 650);
    KivPresetBrowserComponent browser (panel, bridge, core.getProperties(), core.getPresetsDirectory());
    panel.addAndMakeVisible (browser);
    browser.shownByPanel();
    // Waits for the list to hold scan results, then finishScan applies them and updates the note.
    ASSERT_TRUE (pumpUntil ([&] { return browser.presetList->recordsReady; }));
    ASSERT_TRUE (browser.finishScan());

    // Too long for one line under the list: it takes more lines instead of being cut off.
    const auto& note = browser.leftOutNote;
    EXPECT_EQ (note.getText(), "2 preset files were left out: 1 with a name that is not UTF-8, 1 that is not a regular file. "
                               "Also not read: 1 link that leads nowhere, 2 links that loop. "
                               "No favourites are shown: favorite.txt is larger than 1 MiB.");
    EXPECT_TRUE (note.isVisible());
    const auto area = note.getBorderSize().subtractedFrom (note.getLocalBounds());
    // How many whole lines of the note's font fit in the label's area inside its border.
    const auto lines = (int) ((float) area.getHeight() / note.getFont().getHeight());
    EXPECT_GE (lines, 2);
    // The text's width fits within that many lines of the area's width, so wrapping can show it
    // whole.
    EXPECT_LE (note.getFont().getStringWidthFloat (note.getText()), (float) (area.getWidth() * lines));
    EXPECT_EQ (note.getY(), browser.presetList->getBottom());
    // The note starts right under the list and ends above the reload button, allowing one pixel of
    // overlap.
    EXPECT_LE (note.getBottom(), browser.reloadButton.getY() + 1);
}
