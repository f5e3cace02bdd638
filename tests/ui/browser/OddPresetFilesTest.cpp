/*
 * Tests that the preset browser model, scanner, copy, favourites and folder listing cope with
 * pipes, links to devices, oversized files, unreadable favourites files, and names or lines that
 * are not UTF-8. Each test builds a temporary folder with OddPresetsPlace and takes a raw snapshot
 * before acting. It then compares snapshots afterwards, showing that nothing beyond the expected
 * change was written. A PipeUnblocker runs beside any pipe so a reader stuck opening it is freed
 * after three seconds, and hadToFree reports whether that happened. finishesWithin and scanned put
 * time bounds on work that could otherwise hang the run.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <future>

#include "state/PresetList.h"
#include "state/ProgramDocument.h"
#include "support/FileWriteFaults.h"
#include "ui/browser/BrowserTestSupport.h"
#include "ui/browser/OddPresetFilesTest.h"
#include "ui/browser/PresetBrowserModel.h"
#include "ui/browser/PresetFavourites.h"
#include "ui/browser/PresetScanner.h"

using BrowserTestSupport::pumpUntil;

namespace
{
using Clock = std::chrono::steady_clock;

// Measures on the steady clock, so a change to the wall clock cannot distort a timed duration.
double secondsSince (Clock::time_point start) { return std::chrono::duration<double> (Clock::now() - start).count(); }

// True once the model reports no scan in progress within timeoutMs (10 s by default); false means
// the scan outlived the bound.
bool scanned (PresetBrowserModel& model, int timeoutMs = 10000)
{
    return pumpUntil ([&]
                      { return ! model.isScanning(); },
                      timeoutMs);
}

// Keeps the records' order, so comparing against a StringArray checks order as well as content.
juce::StringArray namesOf (const juce::Array<PresetMetadata>& records)
{
    juce::StringArray names;
    for (const auto& r : records)
        names.add (r.name);
    return names;
}

/** Runs work on a thread of its own; a fault that never returns ends the test process as failed,
    since such a thread cannot be stopped. */
template <typename Work>
auto finishesWithin (std::chrono::seconds bound, Work work)
{
    // std::launch::async forces a new thread; a deferred launch would run the work inside get(),
    // where the bound could never catch it.
    auto future = std::async (std::launch::async, std::move (work));
    // The future from std::async blocks in its destructor until the work ends, so a stuck thread
    // would hang the test; _Exit skips all destructors, and the flush first makes sure the failure
    // text reaches the output.
    if (future.wait_for (bound) != std::future_status::ready)
    {
        ADD_FAILURE() << "still running after " << bound.count() << " s";
        std::fflush (nullptr);
        std::_Exit (1);
    }
    // get() also rethrows any exception the work threw.
    return future.get();
}
} // namespace

TEST (OddPresetFiles, PipesStallNoScanAndTheBrowserModelGoesAtOnce)
{
    OddPresetsPlace place;
    place.write ("presets/Bank/Good.plumora", OddPresetsPlace::document());
    place.pipe ("presets/Bank/Pipe.plumora");
    place.pipe ("presets/favorite.txt");
    // 400 presets with 2000-byte descriptions, plus Good, give the 401 records expected below and
    // make a full scan long enough to interrupt.
    for (int i = 0; i < 400; ++i)
        place.write ("presets/Many/P" + std::to_string (i) + ".plumora", OddPresetsPlace::document ("description=\"" + std::string (2000, 'd') + "\""));
    const auto before = place.snapshot();

    // hadToFree staying false means no scan sat blocked on either pipe for the full 3000 ms.
    PipeUnblocker unblocker ({ place.presetsPath() + "/Bank/Pipe.plumora", place.presetsPath() + "/favorite.txt" }, 3000);
    auto model = std::make_unique<PresetBrowserModel> (place.presets());
    model->rescan();
    ASSERT_TRUE (scanned (*model));
    EXPECT_FALSE (unblocker.hadToFree()) << "a scan waited on a pipe";
    EXPECT_EQ (model->allRecords.size(), 401);
    EXPECT_FALSE (namesOf (model->allRecords).contains ("Pipe"));
    // Only the .plumora pipe is counted as left out; it is the single non-regular preset file.
    EXPECT_EQ (model->leftOut.notRegularFiles, 1);

    // Gone in the middle of the next scan, as when the editor closes: the scan stops at once. Each
    // file is held long enough that a scan which ran on to the end would take seconds.
    static std::atomic<int> filesRead;
    // Static so the captureless hook can reach it; reset so a repeated run starts from zero.
    filesRead = 0;
    // At 10 ms per file, reading all 401 files would take about 4 s.
    const PresetScanner::ScopedHook slowDisk (PresetScanner::ScopedHook::Point::beforeEachFile, []
                                              {
                                                  ++filesRead;
                                                  juce::Thread::sleep (10);
                                              });
    model->rescan();
    // Waits until at least one file has been read, so the reset below lands in the middle of the
    // scan.
    ASSERT_TRUE (pumpUntil ([&]
                            { return filesRead > 0; },
                            10000));
    const auto start = Clock::now();
    // Destroying the model must stop its scan and return within a second.
    model.reset();
    EXPECT_LT (secondsSince (start), 1.0);
    const auto readWhenGone = filesRead.load();

    // A scan that ignored the stop would come to dozens of files in this time; one told to stop
    // finishes at most the file it was at.
    juce::Thread::sleep (500);
    // In 500 ms at 10 ms a file, an unstopped scan would read about 50 more files.
    EXPECT_LE (filesRead.load(), readWhenGone + 1) << "the scan read on after it was told to stop";
    EXPECT_FALSE (unblocker.hadToFree());
    // Scanning and stopping write nothing anywhere in the folder.
    EXPECT_EQ (place.snapshot(), before);
}

TEST (OddPresetFiles, ACopyReadsOnlyARegularFileUpToTheCap)
{
    OddPresetsPlace place;
    const auto good = OddPresetsPlace::document ("author=\"Ann\"");
    place.write ("presets/Good.plumora", good);
    place.link ("presets/Zero.plumora", "/dev/zero");
    place.pipe ("presets/Pipe.plumora");
    // One byte over the largest size a program document may have.
    place.write ("presets/Huge.plumora", std::string (ProgramDocument::largestBytes + 1, ' '));
    const auto before = place.snapshot();

    // A copy that wrote without end would stop at this size instead of filling the disk.
    const FileSizeLimit limit (32 * 1024 * 1024);
    PipeUnblocker unblocker ({ place.presetsPath() + "/Pipe.plumora" }, 3000);

    const struct
    {
        const char* name;
        const char* why;
    } refused[] = { { "Zero", "is not a regular file" }, { "Pipe", "is not a regular file" }, { "Huge", "is larger than 4 MiB" } };

    for (const auto& c : refused)
    {
        SCOPED_TRACE (c.name);
        // Reading /dev/zero or a pipe could go on without end, so each copy gets 20 s before the
        // process is ended.
        const auto outcome = finishesWithin (std::chrono::seconds (20), [&]
                                             { return PresetFileOperations::copy (place.presets().getChildFile (juce::String (c.name) + ".plumora")); });
        EXPECT_FALSE (outcome.ok);
        EXPECT_EQ (outcome.message, "\"" + juce::String (c.name) + "\" was not copied: the file " + c.why + ".");
        // A refused copy leaves no new or partial file behind.
        EXPECT_EQ (place.snapshot(), before);
    }
    EXPECT_FALSE (unblocker.hadToFree());

    // A disk that fills during the copy leaves no cut-off copy behind.
    place.write ("presets/Large.plumora", OddPresetsPlace::document ("description=\"" + std::string (64 * 1024, 'd') + "\""));
    const auto withLarge = place.snapshot();
    {
        // 16 KiB is far below the 64 KiB file, so the copy's write fails partway through.
        const FileSizeLimit full (16 * 1024);
        const auto outcome = PresetFileOperations::copy (place.presets().getChildFile ("Large.plumora"));
        EXPECT_FALSE (outcome.ok);
        EXPECT_TRUE (outcome.message.startsWith ("The preset could not be copied: ") && tellsOfAFullDisk (outcome.message)) << outcome.message;
    }
    EXPECT_EQ (place.snapshot(), withLarge);
    // Removes Large so the later comparison against the first snapshot, which lacks it, can hold.
    std::remove ((place.presetsPath() + "/Large.plumora").c_str());

    const auto copied = PresetFileOperations::copy (place.presets().getChildFile ("Good.plumora"));
    ASSERT_TRUE (copied.ok) << copied.message;
    auto after = place.snapshot();
    // The copy lands beside the original as Good_000 with identical bytes; once it is dropped,
    // nothing else differs from the start.
    EXPECT_EQ (after["presets/Good_000.plumora"], "file:" + good);
    after.erase ("presets/Good_000.plumora");
    EXPECT_EQ (after, before);
}

TEST (OddPresetFiles, AFavouritesLineThatIsNotUtf8IsKeptByEveryChange)
{
    OddPresetsPlace place;
    place.write ("presets/Bank/Tag/One.plumora", OddPresetsPlace::document());
    place.write ("presets/Bank/Tag/Two.plumora", OddPresetsPlace::document());
    const std::string latin1Line = "Caf\xe9 Tag Old";
    // The favourites file uses CRLF line endings; its second line marks One, whose key is folder,
    // tag folder and name.
    place.write ("presets/favorite.txt", latin1Line + "\r\nBank Tag One");

    PresetBrowserModel model (place.presets());
    model.rescan();
    ASSERT_TRUE (scanned (model));
    ASSERT_EQ (namesOf (model.allRecords), juce::StringArray ({ "One", "Two" }));
    EXPECT_TRUE (model.allRecords[0].isFavourite);
    EXPECT_FALSE (model.allRecords[1].isFavourite);

    const auto favourites = [&]
    { return place.snapshot()["presets/favorite.txt"]; };

    // Each change touches its own line; the line this product cannot read stays byte for byte.
    ASSERT_TRUE (model.toggleFavourite (1).ok);
    // Adding Two appends a line using the file's own CRLF ending.
    EXPECT_EQ (favourites(), "file:" + latin1Line + "\r\nBank Tag One\r\nBank Tag Two");
    ASSERT_TRUE (model.toggleFavourite (0).ok);
    EXPECT_EQ (favourites(), "file:" + latin1Line + "\r\nBank Tag Two");

    // A tag written into the file changes the key: only that favourite's line follows.
    PresetFileOperations::InfoEdits edits;
    edits.tagsEdited = true;
    edits.tags = "Warm";
    EXPECT_TRUE (model.writeInfo ({ model.allRecords[1].path }, edits).isEmpty());
    // After the tag edit, Two's key uses the tag written into the file, not the folder it lives
    // in.
    EXPECT_EQ (favourites(), "file:" + latin1Line + "\r\nBank Warm Two");

    const auto renamed = model.rename (model.allRecords[1].path, "Three");
    ASSERT_TRUE (renamed.ok && renamed.message.isEmpty()) << renamed.message;
    EXPECT_EQ (favourites(), "file:" + latin1Line + "\r\nBank Warm Three");

    // Saving information that changes no key, or with nothing selected, leaves the file alone.
    const auto kept = favourites();
    edits = {};
    edits.descriptionEdited = true;
    edits.description = "new";
    EXPECT_TRUE (model.writeInfo ({ model.allRecords[0].path }, edits).isEmpty());
    // An empty selection writes nothing and reports nothing.
    EXPECT_TRUE (model.writeInfo ({}, edits).isEmpty());
    EXPECT_EQ (favourites(), kept);
}

TEST (OddPresetFiles, AFavouritesFileThatCannotBeReadWholeIsNeverRewritten)
{
    const struct
    {
        const char* name;
        const char* why;
    } cases[] = { { "too large", "is larger than 1 MiB" },
                  { "a pipe", "is not a regular file" },
                  { "a dangling link", "cannot be opened" },
                  { "unreadable", "cannot be opened" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OddPresetsPlace place;
        place.write ("presets/Bank/Tag/One.plumora", OddPresetsPlace::document());
        const std::string name (c.name);
        if (name == "too large")
            place.write ("presets/favorite.txt", "Bank Tag One\r\n" + std::string ((size_t) PresetFavourites::maxBytes, 'x'));
        else if (name == "a pipe")
            place.pipe ("presets/favorite.txt");
        else if (name == "a dangling link")
            place.link ("presets/favorite.txt", "missing.txt");
        else
        {
            place.write ("presets/favorite.txt", "Other Tag Line");
            ::chmod ((place.presetsPath() + "/favorite.txt").c_str(), 0);
        }
        const auto before = place.snapshot();
        PipeUnblocker unblocker ({ place.presetsPath() + "/favorite.txt" }, 3000);

        PresetBrowserModel model (place.presets());
        model.rescan();
        ASSERT_TRUE (scanned (model));
        ASSERT_EQ (model.allRecords.size(), 1);
        // A favourites file that cannot be read whole marks nothing, not even One in the too-large
        // case.
        EXPECT_FALSE (model.allRecords[0].isFavourite);

        // Read as a user would (root reads whatever the mode says).
        const auto outcome = [&]
        {
            // Scoped to the toggle alone, so the earlier writes and the snapshot still run with
            // the test's normal rights.
            const UnprivilegedFileAccess user;
            return model.toggleFavourite (0);
        }();
        EXPECT_FALSE (outcome.ok);
        EXPECT_EQ (outcome.message, juce::String ("The favourites were not changed: favorite.txt in the presets folder ") + c.why + ".");
        EXPECT_FALSE (model.allRecords[0].isFavourite);
        // The filtered view must agree with allRecords after the refusal.
        EXPECT_FALSE (model.filteredRecords[0].isFavourite);
        // Every case leaves the favourites entry untouched, whether file, pipe or link.
        EXPECT_EQ (place.snapshot(), before);
        EXPECT_FALSE (unblocker.hadToFree());
    }
}

TEST (OddPresetFiles, ANameThatIsNotUtf8NeverBecomesAPath)
{
    OddPresetsPlace place;
    // JUCE's lenient decoding reads the overlong C0 AF as "/": the name would lead two folders up.
    const std::string sneaky = "presets/Bank/..\xc0\xaf..\xc0\xaf" "victim.plumora";
    place.write (sneaky, OddPresetsPlace::document ("author=\"Inside\""));
    place.write ("victim.plumora", OddPresetsPlace::document ("author=\"Outside\""));
    place.write ("presets/Bank/Caf\xe9.plumora", OddPresetsPlace::document());
    place.write ("presets/Bank/Good.plumora", OddPresetsPlace::document());
    place.write ("presets/Odd \xff folder/Inner.plumora", OddPresetsPlace::document());
    place.write ("presets/favorite.txt", "Bank  Good\r\nBank  ..//..//victim");
    const auto outside = place.snapshot (false);

    // The processor's own preset list (stepping, program changes) leaves them out as well.
    const auto listing = listPresetFolder (place.presets(), "plumora");
    EXPECT_EQ (listing.files, juce::Array<juce::File> ({ place.presets().getChildFile ("Bank/Good.plumora") }));
    // The three are the sneaky name, Caf\xe9 and the \xff folder; Inner inside that folder is not
    // counted separately.
    EXPECT_EQ (listing.leftOut.namesNotUtf8, 3);
    // findPresetFiles must agree with the listing, so both ways of finding presets leave out the
    // same names.
    EXPECT_EQ (findPresetFiles (place.presets(), "plumora"), listing.files);

    PresetBrowserModel model (place.presets());
    model.rescan();
    ASSERT_TRUE (scanned (model));
    ASSERT_EQ (namesOf (model.allRecords), juce::StringArray ({ "Good" }));
    EXPECT_EQ (model.leftOut.namesNotUtf8, 3);

    // Every operation on every record the browser has: none reaches outside the presets folder.
    const auto path = model.allRecords[0].path;
    PresetFileOperations::InfoEdits edits;
    edits.authorEdited = true;
    edits.author = "Edited";
    EXPECT_TRUE (model.writeInfo ({ path }, edits).isEmpty());
    // Good is a favourite through its "Bank  Good" line, so this toggle removes that line.
    EXPECT_TRUE (model.toggleFavourite (0).ok);
    EXPECT_TRUE (model.copy (path).ok);
    const auto renamed = model.rename (path, "Renamed");
    ASSERT_TRUE (renamed.ok);
    // Moves the renamed file, since the rename has already changed the original path.
    EXPECT_TRUE (model.moveToDeleted (renamed.file.getFullPathName()).ok);

    // snapshot(false) skips the presets folder, so this checks that victim.plumora beside it is
    // unchanged.
    EXPECT_EQ (place.snapshot (false), outside);
    const auto inside = place.snapshot();
    EXPECT_EQ (inside.at (sneaky), "file:" + OddPresetsPlace::document ("author=\"Inside\""));
    // Only the line no record matched survives, byte for byte, with no trailing CRLF.
    EXPECT_EQ (inside.at ("presets/favorite.txt"), "file:Bank  ..//..//victim");
}
