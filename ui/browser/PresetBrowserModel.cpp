#include "ui/browser/PresetBrowserModel.h"

#include "ui/browser/PresetFavourites.h"
#include "ui/browser/PresetScanJob.h"
#include "ui/browser/PresetScanner.h"

PresetBrowserModel::PresetBrowserModel (juce::File presetsRoot) : root (std::move (presetsRoot)) {}

PresetBrowserModel::~PresetBrowserModel()
{
    // The job checks for this between folder entries and between files; it never waits on a file
    // (only regular files are opened, without blocking, and read up to a cap), so the wait is short
    // and no thread is ever stopped by force.
    pool.removeAllJobs (true, -1);
    cancelPendingUpdate();
}

void PresetBrowserModel::rescan()
{
    const auto generation = ++latestGeneration;
    scanning = true;

    pool.removeAllJobs (true, 0);
    pool.addJob (new PresetScanJob (root, generation,
                                    [this] (juce::uint64 g, PresetScanJob::Result result)
                                    { deliver (g, std::move (result)); }),
                 true);
}

void PresetBrowserModel::deliver (juce::uint64 generation, PresetScanJob::Result result)
{
    {
        const juce::ScopedLock sl (deliveryLock);
        if (generation != latestGeneration.load())
            return;
        deliveredGeneration = generation;
        deliveredRecords = std::move (result.records);
        deliveredLeftOut = result.leftOut;
        deliveredFavouritesProblem = result.favouritesProblem;
        deliveryWaiting = true;
    }
    triggerAsyncUpdate();
}

bool PresetBrowserModel::takeOverNow()
{
    juce::Array<PresetMetadata> records;
    {
        const juce::ScopedLock sl (deliveryLock);
        // A delivery of a scan that was replaced after it arrived is stale too.
        if (! deliveryWaiting || deliveredGeneration != latestGeneration.load())
            return false;
        records.swapWith (deliveredRecords);
        leftOut = deliveredLeftOut;
        favouritesProblem = deliveredFavouritesProblem;
        deliveryWaiting = false;
    }

    allRecords = std::move (records);
    filteredRecords = allRecords;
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
