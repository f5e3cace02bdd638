/*
 * Exercises PresetBrowserModel: background scans that deliver sorted records on the message
 * thread, give way to newer scans and stop when the model goes, plus the rename, info, delete and
 * favourite edits that keep records and the favourites file in step. Most tests build a throwaway
 * PresetFolder, call rescan, and pump messages with pumpUntil until isScanning turns false before
 * reading allRecords or filteredRecords. The exit tests run a model inside a child process and
 * hold its scan through a PresetScanner hook. They then call std::exit and, from a function that
 * runs after static destructors, check whether the scan still touched the folder or kept its
 * thread alive.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include <dirent.h>
#include <sys/inotify.h>

#include "support/ProcessFaults.h"
#include "ui/browser/BrowserTestSupport.h"
#include "ui/browser/PresetBrowserModel.h"
#include "ui/browser/PresetFavourites.h"
#include "ui/browser/PresetScanner.h"

using BrowserTestSupport::PresetFolder;
using BrowserTestSupport::pumpUntil;

namespace
{
// Spreads count presets over 7 bank folders and 5 tag folders, each with a description of 200 "d"
// characters; for example i = 12 gives "Bank 5/Tag2/Preset 12.plumora".
void fill (PresetFolder& folder, int count)
{
    for (int i = 0; i < count; ++i)
        folder.add ("Bank " + juce::String (i % 7) + "/Tag" + juce::String (i % 5) + "/Preset " + juce::String (i) + ".plumora",
                    "description=\"" + juce::String::repeatedString ("d", 200) + "\"");
}

// Collects the names in the records' own order, so a whole ordering can be compared in one
// expectation.
juce::StringArray names (const juce::Array<PresetMetadata>& records)
{
    juce::StringArray n;
    for (const auto& r : records)
        n.add (r.name);
    return n;
}
} // namespace

TEST (PresetBrowserModel, ScanArrivesOnTheMessageThreadInNaturalOrder)
{
    PresetFolder folder;
    folder.add ("a10.plumora");
    folder.add ("a2.plumora", "soundbank=\"Mine\"");
    folder.add ("Factory/Bass/Sub.plumora");
    // The favourites entry names a preset by its folder parts and its name joined with spaces,
    // here Factory/Bass/Sub.
    folder.addText ("favorite.txt", "Factory Bass Sub");

    PresetBrowserModel model (folder.root);
    int deliveries = 0;
    model.onRecordsReady = [&]
    {
        EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
        ++deliveries;
    };
    // rescan returns at once, and isScanning stays true until the records have been taken over on
    // the message thread.
    model.rescan();
    EXPECT_TRUE (model.isScanning());
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! model.isScanning(); }));

    EXPECT_EQ (deliveries, 1);
    // Natural order puts a2 before a10, comparing the digits as numbers rather than character by
    // character.
    EXPECT_EQ (names (model.allRecords), juce::StringArray ({ "a2", "a10", "Sub" }));
    EXPECT_EQ (model.allRecords[0].soundbank, "Mine");
    // index is expected to match the record's position in allRecords, 2 for the third.
    EXPECT_EQ (model.allRecords[2].index, 2);
    EXPECT_TRUE (model.allRecords[2].isFavourite);
    // With no filter set, filteredRecords matches allRecords after a scan.
    EXPECT_EQ (names (model.filteredRecords), names (model.allRecords));
}

TEST (PresetBrowserModel, OnlyTheNewestOfOverlappingScansIsTakenOver)
{
    PresetFolder folder;
    // 1500 files keep the first scan busy long enough for the later rescans to overlap it.
    fill (folder, 1500);

    PresetBrowserModel model (folder.root);
    int deliveries = 0;
    model.onRecordsReady = [&]
    { ++deliveries; };

    model.rescan();
    juce::Thread::sleep (5);
    folder.add ("zz newest.plumora");
    model.rescan();
    model.rescan();
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! model.isScanning(); },
                            60000));

    // Give a stale delivery that might still be under way the chance to show itself.
    pumpUntil ([]
               { return false; },
               200);
    EXPECT_EQ (deliveries, 1);
    // Each rescan raises the generation, so three calls give 3, and only the last one's records
    // are delivered, which is why the file added between the calls is there.
    EXPECT_EQ (model.getGeneration(), 3u);
    // 1500 filled presets plus "zz newest", which is expected last in allRecords.
    EXPECT_EQ (model.allRecords.size(), 1501);
    EXPECT_EQ (model.allRecords.getLast().name, "zz newest");
}

TEST (PresetBrowserModel, DestroyedOrLeftAloneMidScanWithoutFault)
{
    PresetFolder folder;
    fill (folder, 1500);

    // Destroyed while the job runs: it is told to stop between files and never delivers.
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        int deliveries = 0;
        {
            PresetBrowserModel model (folder.root);
            model.onRecordsReady = [&]
            { ++deliveries; };
            model.rescan();
            juce::Thread::sleep (attempt * 3);
        }
        // Pumping for 20 ms after destruction gives any queued delivery the chance to run and
        // break the zero count.
        pumpUntil ([]
                   { return false; },
                   20);
        EXPECT_EQ (deliveries, 0);
    }

    // Records that arrive while nobody pumps wait for the message thread, then come over whole.
    PresetBrowserModel model (folder.root);
    model.rescan();
    // Sleeping without pumping lets the scan end while the message thread is idle; its records
    // must wait and arrive in one piece once pumping resumes.
    juce::Thread::sleep (50);
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! model.isScanning(); },
                            60000));
    EXPECT_EQ (model.allRecords.size(), 1500);
}

namespace
{
/** What a child process does last, once its exit has destroyed every static object (this runs after
    their destructors): its result is the child's exit code. */
std::atomic<int (*)()> afterStaticObjectsEnd{ nullptr };

// When a child has set afterStaticObjectsEnd, the stored function is called and its result is
// passed to _exit, which ends the process at once so no later shutdown step can change the code;
// with nothing set, a normal exit goes on.
__attribute__ ((destructor)) void runAfterStaticObjectsEnd()
{
    if (const auto last = afterStaticObjectsEnd.load())
        ::_exit (last());
}

// A scan held at one file (before it, or with it in hand) until the exit has destroyed every static object.
std::atomic<bool> scanHeld{ false }, scanReleased{ false };
// holdAtFile is the zero-based hook call at which holdScan stops, and filesSeen counts the calls
// made so far.
std::atomic<int> holdAtFile{ 0 }, filesSeen{ 0 };
// The inotify descriptor watching the preset folder, -1 until a child opens it.
int openedInFolder = -1;
PresetBrowserModel* modelLeftAlive = nullptr; // a host that quits without destroying its editor

// The comparison uses filesSeen's value before the increment, so holdAtFile 0 stops at the first
// hook call and 100 at the 101st. The scanning thread then sets scanHeld for the test to see and
// spins in 1 ms sleeps until scanReleased.
void holdScan()
{
    if (filesSeen++ != holdAtFile)
        return;
    scanHeld = true;
    while (! scanReleased)
        ::usleep (1000);
}

// Polls the condition between 1 ms sleeps and gives up after about the given number of sleeps;
// time spent in the condition itself is not counted, so the wait can run longer.
bool waitFor (const std::function<bool()>& condition, int milliseconds)
{
    for (int waited = 0; ! condition(); ++waited)
        if (waited > milliseconds)
            return false;
        else
            ::usleep (1000);
    return true;
}

/** This process's threads, counted by the system. */
int threadCount()
{
    int count = 0;
    if (auto* tasks = ::opendir ("/proc/self/task"))
    {
        // Each thread has a numbered entry under /proc/self/task; entries starting with a dot are
        // the "." and ".." links and are skipped.
        while (const auto* entry = ::readdir (tasks))
            count += entry->d_name[0] != '.';
        ::closedir (tasks);
    }
    return count;
}

// Blocks until the child ends, retrying waitpid when a signal interrupts it, and returns the raw
// status for describe and exitedWithZero.
int endedHow (pid_t child)
{
    int status = 0;
    while (::waitpid (child, &status, 0) < 0 && errno == EINTR)
    {
    }
    return status;
}

std::string describe (int status)
{
    return WIFEXITED (status) ? "exit code " + std::to_string (WEXITSTATUS (status)) : "ended by signal " + std::to_string (WTERMSIG (status));
}

bool exitedWithZero (int status) { return WIFEXITED (status) && WEXITSTATUS (status) == 0; }

/** A preset that a reader refuses only after much work, with many names it might pool: 64 elements
    of 1,024 attribute names each, all different, which pass the document's attribute limit only at
    the last element. */
juce::String slowPreset()
{
    // Numbers start at 1000000, so indices 0 to 65535 all give seven-digit suffixes, keeping the
    // 65,536 names distinct and of equal length.
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kiv version=\"8\">\n";
    for (int element = 0; element < 64; ++element)
    {
        text += "<element";
        for (int i = 0; i < 1024; ++i)
            text += " attribute_with_a_long_name_" + std::to_string (1000000 + element * 1024 + i) + "=\"1\"";
        text += "/>\n";
    }
    return juce::String::fromUTF8 ((text + "</kiv>\n").c_str());
}
} // namespace

TEST (PresetBrowserModel, AScanReadsNothingOnceTheProcessExits)
{
    PresetFolder folder;
    for (int i = 0; i < 20; ++i)
        folder.add ("P" + juce::String (i) + ".plumora");
    // The root-level P0 is entered with an empty folder part before the space.
    folder.addText ("favorite.txt", " P0");

    // A host that quits while the scan of its presets still runs, its editor closed right before or
    // never destroyed. The scan is held before its first file until the exit is done.
    for (const bool closed : { true, false })
    {
        SCOPED_TRACE (closed ? "browser closed before the exit" : "browser left open");
        const auto child = startChild ([&]
                                       {
                                           // beforeEachFile, with holdAtFile left at 0, stops the
                                           // scan before it opens its first file.
                                           const PresetScanner::ScopedHook slowDisk (PresetScanner::ScopedHook::Point::beforeEachFile, holdScan);
                                           auto model = std::make_unique<PresetBrowserModel> (folder.root);
                                           model->rescan();
                                           // 5 marks a scan that never reached the hold within
                                           // about 10 s.
                                           if (! waitFor ([] { return scanHeld.load(); }, 10000))
                                               return 5;
                                           // The watch is set only once the scan is held, so opens
                                           // made before the hold raise no events; IN_NONBLOCK
                                           // lets the later read return at once when nothing
                                           // happened.
                                           openedInFolder = ::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
                                           // 4 marks a watch that could not be set on the folder.
                                           if (::inotify_add_watch (openedInFolder, folder.root.getFullPathName().toRawUTF8(),
                                                                    IN_OPEN | IN_ACCESS)
                                               < 0)
                                               return 4;
                                           // reset destroys the model mid-scan; release keeps it
                                           // alive and reachable through modelLeftAlive, as when a
                                           // host never destroys its editor.
                                           if (closed)
                                               model.reset();
                                           else
                                               modelLeftAlive = model.release();
                                           // Lets the held scan go on, gives it time, and ends with 3 when it opened anything.
                                           afterStaticObjectsEnd = []
                                           {
                                               // The lambda captures nothing, so it converts to the
                                               // plain function pointer that the atomic holds.
                                               scanReleased = true;
                                               ::usleep (300 * 1000);
                                               alignas (inotify_event) char events[4096];
                                               // A read of more than zero bytes means at least one
                                               // open or access in the folder was queued during the
                                               // 300 ms.
                                               return ::read (openedInFolder, events, sizeof (events)) > 0 ? 3 : 0;
                                           };
                                           // std::exit runs the static destructors while the scan
                                           // is still held, and only then
                                           // runAfterStaticObjectsEnd.
                                           std::exit (0);
                                       });
        // A value that is not positive means no child was started.
        ASSERT_GT (child, 0);
        const auto status = endedHow (child);
        // Zero is expected; 3 means the released scan opened or read something in the folder after
        // the exit.
        EXPECT_TRUE (exitedWithZero (status)) << describe (status) << " (3: the scan read on)";
    }
}

TEST (PresetBrowserModel, AHostThatQuitsDuringAScanExitsCleanly)
{
    // The scan parses the file in hand while the exit destroys every static object, and after.
    PresetFolder folder;
    // 2000 files make sure that file 100, where the first rows hold, exists.
    fill (folder, 2000);

    const struct
    {
        const char* name;
        bool slowFileFirst; // added before the first row that wants it, and kept
        // Becomes holdAtFile in the child.
        int fileInHand;
        bool closed;
    } rows[] = {
        { "a preset in hand, browser closed before the exit", false, 100, true },
        { "a preset in hand, browser left open", false, 100, false },
        { "the slow preset in hand, browser closed before the exit", true, 0, true },
        { "the slow preset in hand, browser left open", true, 0, false },
    };

    // Rows without the slow file must come first, since it is added once and never removed; the
    // ASSERT_EQ below checks this.
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        if (row.slowFileFirst && ! folder.file ("A slow.plumora").existsAsFile())
            folder.addText ("A slow.plumora", slowPreset());
        ASSERT_EQ (row.slowFileFirst, folder.file ("A slow.plumora").existsAsFile());
        const auto child = startChild ([&]
                                       {
                                           // fileInHand holds the scan with the file already in
                                           // hand, so the released scan goes on parsing it during
                                           // and after the exit.
                                           const PresetScanner::ScopedHook slowFile (PresetScanner::ScopedHook::Point::fileInHand, holdScan);
                                           holdAtFile = row.fileInHand;
                                           auto model = std::make_unique<PresetBrowserModel> (folder.root);
                                           model->rescan();
                                           if (! waitFor ([] { return scanHeld.load(); }, 20000))
                                               return 5;
                                           if (row.closed)
                                               model.reset();
                                           else
                                               modelLeftAlive = model.release();
                                           // Lets the held scan go on and ends once its thread has; 6 when it never does.
                                           afterStaticObjectsEnd = []
                                           {
                                               scanReleased = true;
                                               // A count of one means only the thread running this
                                               // function is left; 6 if the scan's thread is still
                                               // there after about 20 s.
                                               return waitFor ([] { return threadCount() == 1; }, 20000) ? 0 : 6;
                                           };
                                           std::exit (0);
                                       });
        ASSERT_GT (child, 0);
        const auto status = endedHow (child);
        // A crash in the child shows up in describe's text as the signal that ended it.
        EXPECT_TRUE (exitedWithZero (status)) << describe (status);
    }
}

TEST (PresetBrowserModel, GoingDoesNotWaitForTheFileInHand)
{
    // The file in hand may sit on a file system that stopped answering; the scan finishes it on its own.
    PresetFolder folder;
    // The flags are shared_ptrs copied into the reader, so they stay alive even if the reader runs
    // on past the model and the test body.
    auto release = std::make_shared<std::atomic<bool>> (false);
    auto started = std::make_shared<std::atomic<bool>> (false);
    auto finished = std::make_shared<std::atomic<bool>> (false);
    // The second argument replaces the per-file reader; this one ignores ShouldStop and blocks
    // until release is set, as a read on a file system that stopped answering would.
    auto model = std::make_unique<PresetBrowserModel> (folder.root,
                                                       [=] (const juce::File&, const PresetScanJob::ShouldStop&)
                                                       {
                                                           *started = true;
                                                           while (! *release)
                                                               juce::Thread::sleep (1);
                                                           *finished = true;
                                                           return PresetScanJob::Result{};
                                                       });
    model->rescan();
    ASSERT_TRUE (pumpUntil ([&] { return started->load(); }));
    // Destroying the model must return while the reader is still blocked, so finished is still
    // false here.
    model.reset();
    EXPECT_FALSE (finished->load());
    *release = true;
    // After release, the reader finishes on its own with no model left.
    EXPECT_TRUE (pumpUntil ([&] { return finished->load(); }));
}

TEST (PresetBrowserModel, RenameMovesRecordsAndFavouritesOnlyOnSuccess)
{
    PresetFolder folder;
    const auto pad = folder.add ("Factory/Pads/Pad.plumora");
    folder.add ("Factory/Pads/Taken.plumora");
    folder.addText ("favorite.txt", "Factory Pads Pad");

    PresetBrowserModel model (folder.root);
    model.rescan();
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! model.isScanning(); }));
    ASSERT_TRUE (model.allRecords[0].isFavourite);

    // "Taken" already exists beside it, so the rename is refused and neither the record nor
    // favorite.txt changes.
    const auto refused = model.rename (pad.getFullPathName(), "Taken");
    EXPECT_FALSE (refused.ok);
    EXPECT_EQ (model.allRecords[0].path, pad.getFullPathName());
    EXPECT_EQ (folder.file ("favorite.txt").loadFileAsString(), "Factory Pads Pad");

    const auto renamed = model.rename (pad.getFullPathName(), "Pad 2");
    ASSERT_TRUE (renamed.ok) << renamed.message;
    // Both arrays must carry the new path, name and folder, so the visible list shows the rename
    // without a rescan.
    for (const auto* records : { &model.allRecords, &model.filteredRecords })
    {
        EXPECT_EQ ((*records)[0].path, folder.file ("Factory/Pads/Pad 2.plumora").getFullPathName());
        EXPECT_EQ ((*records)[0].name, "Pad 2");
        EXPECT_EQ ((*records)[0].folder, "Factory/Pads");
    }
    // The favourites entry follows the rename, from "Factory Pads Pad" to "Factory Pads Pad 2".
    EXPECT_EQ (folder.file ("favorite.txt").loadFileAsString(), "Factory Pads Pad 2");
}

TEST (PresetBrowserModel, InfoIsWrittenIntoEverySelectedFileAndReadBack)
{
    PresetFolder folder;
    folder.add ("Bank/A.plumora", "author=\"Ann\"");
    folder.add ("Bank/B.plumora", "soundbank=\"Kept\"");
    folder.add ("Bank/C.plumora");
    folder.add ("Bank/D.plumora");

    PresetBrowserModel model (folder.root);
    model.rescan();
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! model.isScanning(); }));

    PresetFileOperations::InfoEdits edits;
    // Only fields whose edited flag is set are written; author and soundbank stay as each file had
    // them.
    edits.descriptionEdited = true;
    edits.description = "shared";
    // Rows 0 to 2 are A, B and C in the sorted list; D stays unselected.
    const juce::StringArray selected{ model.filteredRecords[0].path, model.filteredRecords[1].path, model.filteredRecords[2].path };
    // An empty result is expected when all three files were written.
    EXPECT_TRUE (model.writeInfo (selected, edits).isEmpty());

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (model.filteredRecords[i].description, "shared");
    EXPECT_TRUE (model.filteredRecords[3].description.isEmpty());
    EXPECT_EQ (model.allRecords[0].author, "Ann");
    EXPECT_EQ (model.allRecords[1].soundbank, "Kept");

    const auto a = juce::parseXML (folder.file ("Bank/A.plumora"));
    EXPECT_EQ (a->getStringAttribute ("author"), "Ann");
    // A had no soundbank, and writing the description must not add one.
    EXPECT_FALSE (a->hasAttribute ("soundbank"));
    EXPECT_FALSE (juce::parseXML (folder.file ("Bank/D.plumora"))->hasAttribute ("description"));
}

// That the preset named in the question is the one deleted, whatever is selected by the answer, is
// shown through the browser's own selection (DeleteMovesThePresetNamedInTheQuestion).
TEST (PresetBrowserModel, DeleteMovesOnlyTheGivenPresetAndNamesANeighbour)
{
    PresetFolder folder;
    folder.add ("A.plumora");
    folder.add ("B.plumora");
    folder.add ("C.plumora");

    PresetBrowserModel model (folder.root);
    model.rescan();
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! model.isScanning(); }));

    // For the first row the neighbour is the next one, 1; for the last row, 2, it is the one
    // before it, 1.
    EXPECT_EQ (model.neighbourAfterDelete (0), 1);
    EXPECT_EQ (model.neighbourAfterDelete (2), 1);

    const auto a = model.recordAt (0).path;
    // The file is renamed, not erased: A.plumora becomes A.plumora.plumora.deleted in the same
    // folder, as the listing below shows.
    const auto outcome = model.moveToDeleted (a);
    ASSERT_TRUE (outcome.ok);
    EXPECT_FALSE (juce::File (a).exists());
    EXPECT_EQ (outcome.file, folder.file ("A.plumora.plumora.deleted"));
    EXPECT_EQ (folder.listing(), juce::StringArray ({ "A.plumora.plumora.deleted", "B.plumora", "C.plumora" }));

    // With only row 0 left, deleting it leaves no neighbour, so -1.
    model.filteredRecords.removeRange (1, 2);
    EXPECT_EQ (model.neighbourAfterDelete (0), -1);
}

TEST (PresetBrowserModel, StarClicksWriteTheFavouritesFile)
{
    PresetFolder folder;
    folder.add ("Bank/Tag/One.plumora");
    folder.add ("Bank/Tag/Two.plumora");

    PresetBrowserModel model (folder.root);
    model.rescan();
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! model.isScanning(); }));

    // Sorting by column 2 descending puts Two first in filteredRecords, while allRecords keeps
    // One, Two.
    model.sort (2, false);
    ASSERT_EQ (model.filteredRecords[0].name, "Two");
    // toggleFavourite takes a filtered row, so row 0 here stars Two, which is allRecords[1].
    EXPECT_TRUE (model.toggleFavourite (0).ok);
    EXPECT_TRUE (model.allRecords[1].isFavourite);
    EXPECT_EQ (names (model.allRecords), juce::StringArray ({ "One", "Two" }));
    EXPECT_EQ (folder.file ("favorite.txt").loadFileAsString(), "Bank Tag Two");

    EXPECT_TRUE (model.toggleFavourite (0).ok);
    // Unstarring the only favourite leaves no entries in the favourites file.
    EXPECT_EQ (folder.file ("favorite.txt").getSize(), 0);
    // A row past the end of the two is refused.
    EXPECT_FALSE (model.toggleFavourite (7).ok);
}
