#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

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
void fill (PresetFolder& folder, int count)
{
    for (int i = 0; i < count; ++i)
        folder.add ("Bank " + juce::String (i % 7) + "/Tag" + juce::String (i % 5) + "/Preset " + juce::String (i) + ".plumora",
                    "description=\"" + juce::String::repeatedString ("d", 200) + "\"");
}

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
    folder.addText ("favorite.txt", "Factory Bass Sub");

    PresetBrowserModel model (folder.root);
    int deliveries = 0;
    model.onRecordsReady = [&]
    {
        EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
        ++deliveries;
    };
    model.rescan();
    EXPECT_TRUE (model.isScanning());
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! model.isScanning(); }));

    EXPECT_EQ (deliveries, 1);
    EXPECT_EQ (names (model.allRecords), juce::StringArray ({ "a2", "a10", "Sub" }));
    EXPECT_EQ (model.allRecords[0].soundbank, "Mine");
    EXPECT_EQ (model.allRecords[2].index, 2);
    EXPECT_TRUE (model.allRecords[2].isFavourite);
    EXPECT_EQ (names (model.filteredRecords), names (model.allRecords));
}

TEST (PresetBrowserModel, OnlyTheNewestOfOverlappingScansIsTakenOver)
{
    PresetFolder folder;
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
    EXPECT_EQ (model.getGeneration(), 3u);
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
        pumpUntil ([]
                   { return false; },
                   20);
        EXPECT_EQ (deliveries, 0);
    }

    // Records that arrive while nobody pumps wait for the message thread, then come over whole.
    PresetBrowserModel model (folder.root);
    model.rescan();
    juce::Thread::sleep (50);
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! model.isScanning(); },
                            60000));
    EXPECT_EQ (model.allRecords.size(), 1500);
}

namespace
{
// A scan held before its first file until the process's exit has destroyed every static object.
std::atomic<bool> releaseAfterExit{ false }, scanHeld{ false }, scanReleased{ false };
int openedInFolder = -1;

void holdScan()
{
    scanHeld = true;
    while (! scanReleased)
        ::usleep (1000);
}

/** Runs after the static objects' destructors: lets the held scan go on, gives it time, and ends
    the process with 0 when it opened nothing in the folder, 3 when it did. */
__attribute__ ((destructor)) void letTheScanGoOnAfterExit()
{
    if (! releaseAfterExit)
        return;
    scanReleased = true;
    ::usleep (300 * 1000);
    alignas (inotify_event) char events[4096];
    ::_exit (::read (openedInFolder, events, sizeof (events)) > 0 ? 3 : 0);
}
} // namespace

TEST (PresetBrowserModel, AScanOfAClosedModelReadsNothingOnceTheProcessExits)
{
    PresetFolder folder;
    for (int i = 0; i < 20; ++i)
        folder.add ("P" + juce::String (i) + ".plumora");
    folder.addText ("favorite.txt", " P0");

    // A host that quits right after its editor closed, while the scan of its presets still runs.
    const auto child = startChild ([&]
                                   {
                                       const PresetScanner::ScopedBeforeEachFile slowDisk (holdScan);
                                       auto model = std::make_unique<PresetBrowserModel> (folder.root);
                                       model->rescan();
                                       for (int waited = 0; ! scanHeld; ++waited)
                                           if (waited > 10000)
                                               return 5;
                                           else
                                               ::usleep (1000);
                                       openedInFolder = ::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
                                       if (::inotify_add_watch (openedInFolder, folder.root.getFullPathName().toRawUTF8(),
                                                                IN_OPEN | IN_ACCESS)
                                           < 0)
                                           return 4;
                                       model.reset();
                                       releaseAfterExit = true;
                                       std::exit (0);
                                   });
    ASSERT_GT (child, 0);
    int status = 0;
    while (::waitpid (child, &status, 0) < 0 && errno == EINTR)
    {
    }
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0)
        << (WIFEXITED (status) ? "exit code " + std::to_string (WEXITSTATUS (status)) + " (3: the scan read on)"
                               : "ended by signal " + std::to_string (WTERMSIG (status)));
}

TEST (PresetBrowserModel, GoingWaitsForTheFileInHandButNotForAStuckFileSystem)
{
    // The file in hand is parsed with static objects a quitting host destroys right after the
    // browser closed: a model that goes must leave no file half read, unless the file system
    // stalls the scan for longer than a moment.
    const struct
    {
        const char* name;
        int fileMilliseconds;
        bool finishedWhenGone;
    } rows[] = {
        { "a file read in the usual time", 50, true },
        { "a file system that stopped answering", 5000, false },
    };

    PresetFolder folder;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto started = std::make_shared<std::atomic<bool>> (false);
        auto finished = std::make_shared<std::atomic<bool>> (false);
        auto model = std::make_unique<PresetBrowserModel> (folder.root,
                                                           [=] (const juce::File&, const PresetScanJob::ShouldStop&)
                                                           {
                                                               *started = true;
                                                               juce::Thread::sleep (row.fileMilliseconds);
                                                               *finished = true;
                                                               return PresetScanJob::Result{};
                                                           });
        model->rescan();
        ASSERT_TRUE (pumpUntil ([&] { return started->load(); }));
        model.reset();
        EXPECT_EQ (finished->load(), row.finishedWhenGone);
    }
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

    const auto refused = model.rename (pad.getFullPathName(), "Taken");
    EXPECT_FALSE (refused.ok);
    EXPECT_EQ (model.allRecords[0].path, pad.getFullPathName());
    EXPECT_EQ (folder.file ("favorite.txt").loadFileAsString(), "Factory Pads Pad");

    const auto renamed = model.rename (pad.getFullPathName(), "Pad 2");
    ASSERT_TRUE (renamed.ok) << renamed.message;
    for (const auto* records : { &model.allRecords, &model.filteredRecords })
    {
        EXPECT_EQ ((*records)[0].path, folder.file ("Factory/Pads/Pad 2.plumora").getFullPathName());
        EXPECT_EQ ((*records)[0].name, "Pad 2");
        EXPECT_EQ ((*records)[0].folder, "Factory/Pads");
    }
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
    edits.descriptionEdited = true;
    edits.description = "shared";
    const juce::StringArray selected{ model.filteredRecords[0].path, model.filteredRecords[1].path, model.filteredRecords[2].path };
    EXPECT_TRUE (model.writeInfo (selected, edits).isEmpty());

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (model.filteredRecords[i].description, "shared");
    EXPECT_TRUE (model.filteredRecords[3].description.isEmpty());
    EXPECT_EQ (model.allRecords[0].author, "Ann");
    EXPECT_EQ (model.allRecords[1].soundbank, "Kept");

    const auto a = juce::parseXML (folder.file ("Bank/A.plumora"));
    EXPECT_EQ (a->getStringAttribute ("author"), "Ann");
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

    EXPECT_EQ (model.neighbourAfterDelete (0), 1);
    EXPECT_EQ (model.neighbourAfterDelete (2), 1);

    const auto a = model.recordAt (0).path;
    const auto outcome = model.moveToDeleted (a);
    ASSERT_TRUE (outcome.ok);
    EXPECT_FALSE (juce::File (a).exists());
    EXPECT_EQ (outcome.file, folder.file ("A.plumora.plumora.deleted"));
    EXPECT_EQ (folder.listing(), juce::StringArray ({ "A.plumora.plumora.deleted", "B.plumora", "C.plumora" }));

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

    model.sort (2, false);
    ASSERT_EQ (model.filteredRecords[0].name, "Two");
    EXPECT_TRUE (model.toggleFavourite (0).ok);
    EXPECT_TRUE (model.allRecords[1].isFavourite);
    EXPECT_EQ (names (model.allRecords), juce::StringArray ({ "One", "Two" }));
    EXPECT_EQ (folder.file ("favorite.txt").loadFileAsString(), "Bank Tag Two");

    EXPECT_TRUE (model.toggleFavourite (0).ok);
    EXPECT_EQ (folder.file ("favorite.txt").getSize(), 0);
    EXPECT_FALSE (model.toggleFavourite (7).ok);
}
