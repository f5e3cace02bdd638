#include "ui/browser/PresetBrowserModel.h"

#include <mutex>
#include <pthread.h>
#include <system_error>
#include <thread>
#include <type_traits>

#include "ui/browser/PresetFavourites.h"
#include "ui/browser/PresetScanJob.h"
#include "ui/browser/PresetScanner.h"

namespace
{
// Whether the process has begun to exit. A scan then stops before its next file and delivers
// nothing: the message queue a delivery goes through is among what the exit destroys. Set under the
// lock, so no delivery is under way once it is set. Neither has a destructor, so a scan thread that
// outlives every static object can still use them.
std::mutex exitLock;
std::atomic<bool> exitBegun{ false };
static_assert (std::is_trivially_destructible_v<std::mutex> && std::is_trivially_destructible_v<std::atomic<bool>>);

struct ExitWatch
{
    ~ExitWatch()
    {
        const std::lock_guard<std::mutex> hold (exitLock);
        exitBegun = true;
    }
};

/** Made with the first scan, after JUCE's static objects: its end, at exit, comes before theirs. */
void watchForExit()
{
    static ExitWatch watch;
}
} // namespace

/** What the model and its scan thread share. The lock is held only to hand work and results
    over, never while the folder is read, so the model never waits on the file system. */
struct PresetBrowserModel::ScanThread
{
    ScanThread (juce::File r, Scan s, PresetBrowserModel& m) : root (std::move (r)), scan (std::move (s)), owner (&m) {}

    const juce::File root;
    const Scan scan;

    std::mutex lock;
    PresetBrowserModel* owner; // null once the model is gone
    juce::uint64 requested = 0;
    bool running = false;

    juce::uint64 deliveredGeneration = 0;
    PresetScanJob::Result delivered;
    bool deliveryWaiting = false;

    // Read by the scan between entries, without the lock.
    std::atomic<juce::uint64> newest{ 0 };
    std::atomic<bool> ownerGone{ false };

    /** Runs scans until none is asked for any more; one that a newer request or the model's end
        overtook stops early and delivers nothing. */
    static void run (const std::shared_ptr<ScanThread> self)
    {
        juce::uint64 finished = 0;
        for (;;)
        {
            juce::uint64 generation = 0;
            {
                const std::lock_guard<std::mutex> hold (self->lock);
                if (self->owner == nullptr || self->requested == finished)
                {
                    self->running = false;
                    return;
                }
                generation = self->requested;
            }

            auto result = self->scan (self->root, [&self, generation]
                                      { return self->ownerGone.load() || self->newest.load() != generation || exitBegun.load(); });
            finished = generation;

            const std::lock_guard<std::mutex> hold (self->lock);
            if (self->owner != nullptr && generation == self->requested)
            {
                self->delivered = std::move (result);
                self->deliveredGeneration = generation;
                self->deliveryWaiting = true;
                const std::lock_guard<std::mutex> exit (exitLock);
                if (! exitBegun)
                    self->owner->triggerAsyncUpdate();
            }
        }
    }
};

PresetBrowserModel::PresetBrowserModel (juce::File presetsRoot, Scan scan)
    : root (std::move (presetsRoot)), scanThread (std::make_shared<ScanThread> (root, std::move (scan), *this))
{
}

PresetBrowserModel::~PresetBrowserModel()
{
    // Tells a running scan to stop and does not wait: the file it has in hand may sit on a file system
    // that stopped answering, and its parse uses only what the scan owns, so the scan may finish it
    // whenever, even after a quitting host destroyed every static object.
    {
        const std::lock_guard<std::mutex> hold (scanThread->lock);
        scanThread->owner = nullptr;
        scanThread->ownerGone = true;
    }
    cancelPendingUpdate();
}

void PresetBrowserModel::rescan()
{
    watchForExit();
    const auto generation = ++latestGeneration;
    scanning = true;

    const std::lock_guard<std::mutex> hold (scanThread->lock);
    scanThread->requested = generation;
    scanThread->newest = generation;
    if (scanThread->running)
        return; // the running scan stops and the thread takes this one up

    try
    {
        std::thread ([shared = scanThread]
                     {
                         ::pthread_setname_np (::pthread_self(), "Pool");
                         ScanThread::run (shared);
                     })
            .detach();
        scanThread->running = true;
    }
    catch (const std::system_error&)
    {
        // No thread to be had: no scan, and the browser does not wait for one.
        scanning = false;
    }
}

bool PresetBrowserModel::takeOverNow()
{
    PresetScanJob::Result result;
    {
        const std::lock_guard<std::mutex> hold (scanThread->lock);
        // A delivery of a scan that was replaced after it arrived is stale too.
        if (! scanThread->deliveryWaiting || scanThread->deliveredGeneration != latestGeneration.load())
            return false;
        std::swap (result, scanThread->delivered);
        scanThread->deliveryWaiting = false;
    }

    allRecords = std::move (result.records);
    filteredRecords = allRecords;
    leftOut = result.leftOut;
    favouritesProblem = result.favouritesProblem;
    scanning = false;

    if (onRecordsReady != nullptr)
        onRecordsReady();
    return true;
}

void PresetBrowserModel::handleAsyncUpdate() { takeOverNow(); }

void PresetBrowserModel::applyFilter() { filteredRecords = filter.apply (allRecords); }

void PresetBrowserModel::sort (int columnId, bool forwards)
{
    if (filteredRecords.size() < 2)
        return;
    PresetListComparator comparator{ columnId, forwards ? 1 : -1 };
    filteredRecords.sort (comparator, false);
}

PresetFileOperations::Outcome PresetBrowserModel::toggleFavourite (int row)
{
    if (! juce::isPositiveAndBelow (row, filteredRecords.size()))
        return PresetFileOperations::Outcome::failure ("Please select a preset first.");

    auto& shown = filteredRecords.getReference (row);
    const auto favourite = ! shown.isFavourite;
    if (auto problem = PresetFavourites::mark (root, PresetFavourites::keyOf (shown), favourite); problem.isNotEmpty())
        return PresetFileOperations::Outcome::failure (problem);

    shown.isFavourite = favourite;
    for (auto& record : allRecords)
    {
        if (record.index == shown.index)
        {
            record.isFavourite = favourite;
            break;
        }
    }
    return PresetFileOperations::Outcome::success (juce::File (shown.path));
}

PresetMetadata PresetBrowserModel::recordAt (int row) const
{
    if (juce::isPositiveAndBelow (row, filteredRecords.size()))
        return filteredRecords.getReference (row);
    return {};
}

int PresetBrowserModel::rowOfPath (const juce::String& path) const
{
    if (path.isEmpty())
        return -1;
    for (int i = 0; i < filteredRecords.size(); ++i)
        if (filteredRecords.getReference (i).path == path)
            return i;
    return -1;
}

int PresetBrowserModel::neighbourAfterDelete (int row) const
{
    if (filteredRecords.size() < 2)
        return -1;
    return row < 1 ? row + 1 : row - 1;
}

PresetFileOperations::Outcome PresetBrowserModel::rename (const juce::String& path, const juce::String& typedName)
{
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return PresetFileOperations::Outcome::failure ("Please select a preset first.");

    const juce::File old (path);
    auto outcome = PresetFileOperations::rename (old, typedName);
    if (! outcome.ok)
        return outcome;

    juce::String oldKey, newKey;
    bool favourite = false;
    const auto follow = [&] (juce::Array<PresetMetadata>& records)
    {
        for (auto& record : records)
        {
            if (record.path == path)
            {
                oldKey = PresetFavourites::keyOf (record);
                favourite = favourite || record.isFavourite;
                record.path = outcome.file.getFullPathName();
                record.folder = PresetScanner::relativeFolder (root, outcome.file);
                record.name = outcome.file.getFileNameWithoutExtension();
                newKey = PresetFavourites::keyOf (record);
                break;
            }
        }
    };
    follow (allRecords);
    follow (filteredRecords);

    // The key holds the name: the favourite line follows the file, every other line stays.
    if (favourite)
        if (auto problem = PresetFavourites::renameKey (root, oldKey, newKey); problem.isNotEmpty())
            outcome.message = "The preset was renamed, but it is no favourite any more. " + problem;
    return outcome;
}

juce::StringArray PresetBrowserModel::writeInfo (const juce::StringArray& paths, const PresetFileOperations::InfoEdits& edits)
{
    juce::StringArray problems;
    for (const auto& path : paths)
    {
        if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
            continue;
        // One file gone (another program moved it) does not keep the others from being written.
        if (! juce::File (path).existsAsFile())
        {
            problems.add ("\"" + juce::File (path).getFileNameWithoutExtension() + "\" was not changed: the file is no longer there.");
            continue;
        }

        if (edits.any())
            if (auto outcome = PresetFileOperations::writeInfo (juce::File (path), edits); ! outcome.ok)
                problems.add (outcome.message);

        for (auto* records : { &filteredRecords, &allRecords })
        {
            for (auto& record : *records)
            {
                if (record.path == path)
                {
                    // From the folder again, so a cleared attribute falls back as in a scan.
                    auto fresh = PresetScanner::recordFromFolder (root, juce::File (path), record.index);
                    PresetScanner::readFromFile (fresh);
                    fresh.isFavourite = record.isFavourite;
                    // A new sound bank or tag changes the key: the favourite line follows it.
                    if (fresh.isFavourite && records == &allRecords)
                        if (auto problem = PresetFavourites::renameKey (root, PresetFavourites::keyOf (record), PresetFavourites::keyOf (fresh));
                            problem.isNotEmpty())
                            problems.add (problem);
                    record = std::move (fresh);
                    break;
                }
            }
        }
    }
    return problems;
}

PresetFileOperations::Outcome PresetBrowserModel::moveToDeleted (const juce::String& path)
{
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return PresetFileOperations::Outcome::failure ("Please select a preset first.");
    return PresetFileOperations::moveToDeleted (juce::File (path));
}

PresetFileOperations::Outcome PresetBrowserModel::copy (const juce::String& path)
{
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return PresetFileOperations::Outcome::failure ("Please select a preset first.");
    return PresetFileOperations::copy (juce::File (path));
}
