/*
 * Builds preset records in two layers. recordFromFolder derives bank, label and first tag from the
 * file's folders relative to root. readFromFile then overlays what the file's own root attributes
 * give. scan does this for each file in list order, checking the stop request before each one and
 * marking favourites by key. Two atomic test hooks, set and cleared by ScopedHook, let a test
 * pause a scan at fixed points.
 */
#include "ui/browser/PresetScanner.h"

#include <atomic>

#include "processor/ParameterIds.h"
#include "state/PresetList.h"
#include "state/ProgramDocument.h"
#include "ui/browser/PresetFavourites.h"

namespace
{
// Atomic because a test sets them on its own thread while the scan thread reads them.
std::atomic<void (*)()> beforeEachFileHook{ nullptr }, fileInHandHook{ nullptr };

bool stopRequested (const PresetScanner::ShouldStop& shouldStop) { return shouldStop != nullptr && shouldStop(); }
} // namespace

PresetFolderListing PresetScanner::listFolder (const juce::File& root, const ShouldStop& shouldStop)
{
    return listPresetFolder (root, ParameterIds::presetExtension, shouldStop);
}

juce::Array<juce::File> PresetScanner::listFiles (const juce::File& root, const ShouldStop& shouldStop)
{
    return listFolder (root, shouldStop).files;
}

juce::String PresetScanner::relativeFolder (const juce::File& root, const juce::File& file)
{
    return file.getParentDirectory().getRelativePathFrom (root);
}

PresetMetadata PresetScanner::recordFromFolder (const juce::File& root, const juce::File& file, int index)
{
    PresetMetadata record;
    record.index = index;
    record.path = file.getFullPathName();
    record.folder = relativeFolder (root, file);
    record.name = file.getFileNameWithoutExtension();

    // On Linux the relative folder is "/"-separated, and a folder name may itself hold a "\".
    juce::StringArray parts;
    parts.addTokens (record.folder, juce::File::getSeparatorString(), "");
    const auto n = parts.size();

    juce::String tag;
    // Examples: "Bank" gives bank and label "Bank" with an empty tag. "Bank/Pads" gives bank
    // "Bank" and tag "Pads". "A/B/Pads" gives bank "A B", label "B" and tag "Pads".
    if (n == 1 || n == 2)
    {
        record.soundbank = parts[0];
        record.soundbankLabel = parts[0];
        if (n == 2)
            tag = parts[1];
    }
    else if (n >= 3)
    {
        juce::String bank;
        for (int i = 0; i < n - 1; ++i)
            bank << parts[i] << " ";
        record.soundbank = bank.trim();
        record.soundbankLabel = parts[n - 2];
        tag = parts[n - 1];
    }

    // A file directly in root has folder ".", which becomes one part and must not show as a bank.
    if (record.soundbank == ".")
        record.soundbank = {};
    if (record.soundbankLabel == ".")
        record.soundbankLabel = {};

    // Added even when empty, so before the file is read tags holds exactly one entry.
    record.tags.add (tag);
    return record;
}

void PresetScanner::readFromFile (PresetMetadata& record)
{
    // An empty or relative path is left with its folder-derived fields only.
    if (record.path.isEmpty() || ! juce::File::isAbsolutePath (record.path))
        return;

    // A plain tree, not a JUCE one: the scan may still be here while a quitting host destroys JUCE's
    // string pool, which an XmlElement's attribute names live in.
    if (const auto tree = ProgramDocument::readProgramTree (juce::File (record.path)); tree.ok())
        readPresetMetadata (*tree.root, record);
}

juce::Array<PresetMetadata> PresetScanner::scan (const juce::File& root,
                                                 const juce::Array<juce::File>& files,
                                                 const juce::StringArray& favourites,
                                                 const ShouldStop& shouldStop)
{
    juce::Array<PresetMetadata> records;
    records.ensureStorageAllocated (files.size());

    for (int i = 0; i < files.size(); ++i)
    {
        if (stopRequested (shouldStop))
            break;
        if (const auto hook = beforeEachFileHook.load())
        {
            hook();
            // Checked again after the hook, so a hook that requests the stop keeps this file from
            // being read.
            if (stopRequested (shouldStop))
                break;
        }

        if (const auto hook = fileInHandHook.load())
            hook();

        auto record = recordFromFolder (root, files.getReference (i), i);
        readFromFile (record);
        // The key is taken after the file's attributes are read, so it sees any fields they
        // overlaid.
        record.isFavourite = PresetFavourites::contains (favourites, PresetFavourites::keyOf (record));
        records.add (std::move (record));
    }
    return records;
}

namespace
{
std::atomic<void (*)()>& hookAt (PresetScanner::ScopedHook::Point point)
{
    return point == PresetScanner::ScopedHook::Point::beforeEachFile ? beforeEachFileHook : fileInHandHook;
}
} // namespace

PresetScanner::ScopedHook::ScopedHook (Point p, void (*hook)()) : point (p)
{
    // One hook per point: a second ScopedHook at the same point overwrites the first, and either
    // destructor clears it.
    hookAt (point) = hook;
}

PresetScanner::ScopedHook::~ScopedHook()
{
    hookAt (point) = nullptr;
}
