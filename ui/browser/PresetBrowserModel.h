#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include <juce_events/juce_events.h>

#include "ui/browser/PresetFileOperations.h"
#include "ui/browser/PresetFilter.h"
#include "ui/browser/PresetListComparator.h"
#include "ui/browser/PresetScanJob.h"

/** The preset browser without its components: the records of the last scan and the filtered rows,
    the scan on a thread of its own, the favourites, and the file operations that keep the records,
    the favourites file and the processor's current preset in step. Message thread only, apart from
    the scan, which touches nothing here but the hand-over.

    The scan thread shares only its own state with the model, and reads and parses with what it owns
    alone, so it may run on while a quitting host destroys every static object. Going, the model tells
    it to stop and does not wait for the file in hand (a file system that stalls can hold it for any
    time); the scan ends on its own, delivering nothing. Once the process begins to exit, a scan
    stops before its next file and delivers nothing either, whether its model is gone or not. */
class PresetBrowserModel : private juce::AsyncUpdater
{
public:
    /** What one scan does; tests hand in their own to hold a scan where they want it. */
    using Scan = std::function<PresetScanJob::Result (const juce::File& root, const PresetScanJob::ShouldStop& shouldStop)>;

    explicit PresetBrowserModel (juce::File presetsRoot, Scan scan = PresetScanJob::withOwnNames());
    ~PresetBrowserModel() override;

    const juce::File root;

    /** Starts a scan and returns at once; the records replace the current ones when it finishes. A
        scan still running is told to stop, and its records, should it deliver, are dropped. */
    void rescan();

    /** Called on the message thread after the records of the newest scan were taken over. */
    std::function<void()> onRecordsReady;

    bool isScanning() const noexcept { return scanning.load(); }
    juce::uint64 getGeneration() const noexcept { return latestGeneration.load(); }

    /** Takes over a finished scan at once, when one is waiting; for tests and shutdown paths. */
    bool takeOverNow();

    juce::Array<PresetMetadata> allRecords, filteredRecords;
    PresetFilter filter;

    /** Rebuilds the filtered rows from all records with the current filter. */
    void applyFilter();

    void sort (int columnId, bool forwards);

    /** Flips the favourite mark of a row in the favourites file and then in the records; a refused
        change (the file cannot be read whole, or cannot be written) leaves the mark as it was. */
    PresetFileOperations::Outcome toggleFavourite (int row);

    /** The record of a row; an empty one for a row that is not there. */
    PresetMetadata recordAt (int row) const;

    /** The first row whose path is exactly this one; -1 when none. */
    int rowOfPath (const juce::String& path) const;

    /** The row to select once the given row's preset is deleted: the one above, or below for the
        first; -1 when no other row remains. */
    int neighbourAfterDelete (int row) const;

    /** Renames a preset file; on success its records (shown and all) and its favourite line
        follow (a message on success tells when that line could not). Refusals and failures change
        nothing. */
    PresetFileOperations::Outcome rename (const juce::String& path, const juce::String& typedName);

    /** Writes edited information into the files of the given paths, in order; one that no longer
        exists is passed over and named among the messages. The records of those written are read
        again. Returns the messages of failures. */
    juce::StringArray writeInfo (const juce::StringArray& paths, const PresetFileOperations::InfoEdits& edits);

    PresetFileOperations::Outcome moveToDeleted (const juce::String& path);
    PresetFileOperations::Outcome copy (const juce::String& path);

    /** How many preset files the newest scan left out, and why. */
    PresetsLeftOut leftOut;

    /** Why the newest scan marked no favourite although there is a favourites file; empty when it read it. */
    juce::String favouritesProblem;

private:
    void handleAsyncUpdate() override;

    struct ScanThread;
    const std::shared_ptr<ScanThread> scanThread;
    std::atomic<juce::uint64> latestGeneration{ 0 };
    std::atomic<bool> scanning{ false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowserModel)
};
