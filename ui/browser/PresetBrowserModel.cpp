#include "ui/browser/PresetBrowserModel.h"

#include "ui/browser/PresetFavourites.h"
#include "ui/browser/PresetScanJob.h"
#include "ui/browser/PresetScanner.h"

PresetBrowserModel::PresetBrowserModel (juce::File presetsRoot) : root (std::move (presetsRoot)) {}

PresetBrowserModel::~PresetBrowserModel()
{
    // The job checks for this between files, each of bounded size, so the wait is short.
    pool.removeAllJobs (true, 10000);
    cancelPendingUpdate();
}

void PresetBrowserModel::rescan()
{
    const auto generation = ++latestGeneration;
    scanning = true;

    pool.removeAllJobs (true, 0);
    pool.addJob (new PresetScanJob (root, generation,
                                    [this] (juce::uint64 g, juce::Array<PresetMetadata> records)
                                    { deliver (g, std::move (records)); }),
                 true);
}

void PresetBrowserModel::deliver (juce::uint64 generation, juce::Array<PresetMetadata> records)
{
    {
        const juce::ScopedLock sl (deliveryLock);
        if (generation != latestGeneration.load())
            return;
        deliveredGeneration = generation;
        deliveredRecords = std::move (records);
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

bool PresetBrowserModel::toggleFavourite (int row)
{
    if (! juce::isPositiveAndBelow (row, filteredRecords.size()))
        return false;

    auto& shown = filteredRecords.getReference (row);
    shown.isFavourite = ! shown.isFavourite;
    for (auto& record : allRecords)
    {
        if (record.index == shown.index)
        {
            record.isFavourite = shown.isFavourite;
            break;
        }
    }
    return saveFavourites();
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

    const auto follow = [&] (juce::Array<PresetMetadata>& records)
    {
        for (auto& record : records)
        {
            if (record.path == path)
            {
                record.path = outcome.file.getFullPathName();
                record.folder = PresetScanner::relativeFolder (root, outcome.file);
                record.name = outcome.file.getFileNameWithoutExtension();
                break;
            }
        }
    };
    follow (allRecords);
    follow (filteredRecords);
    saveFavourites();
    return outcome;
}

juce::StringArray PresetBrowserModel::writeInfo (const juce::StringArray& paths, const PresetFileOperations::InfoEdits& edits)
{
    juce::StringArray problems;
    for (const auto& path : paths)
    {
        if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile())
            break;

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
                    record = std::move (fresh);
                    break;
                }
            }
        }
    }
    saveFavourites();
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

bool PresetBrowserModel::saveFavourites() { return PresetFavourites::write (root, allRecords); }
