/*
 * Runs one folder scan: it lists the preset files, reads the favourites file at root, and builds
 * records with favourites marked. A stop request after listing returns an empty Result. The run
 * overloads differ only in where the names come from. withOwnNames copies the names into the
 * lambda when it is called, so later runs do not read the static names.
 */
#include "ui/browser/PresetScanJob.h"

#include "processor/ParameterIds.h"
#include "ui/browser/PresetFavourites.h"
#include "ui/browser/PresetScanner.h"

PresetScanJob::Result PresetScanJob::run (const juce::File& root, const Names& names, const ShouldStop& shouldStop)
{
    Result result;
    const auto listing = listPresetFolder (root, names.presetExtension, shouldStop);
    if (shouldStop != nullptr && shouldStop())
        return result;
    result.leftOut = listing.leftOut;
    const auto favourites = PresetFavourites::readFile (root.getChildFile (names.favouritesFile));
    if (! favourites.readable)
        result.favouritesProblem = "No favourites are shown: " + names.favouritesFile + " " + favourites.reason + ".";
    result.records = PresetScanner::scan (root, listing.files, favourites.keys(), shouldStop);
    return result;
}

PresetScanJob::Result PresetScanJob::run (const juce::File& root, const ShouldStop& shouldStop)
{
    return run (root, { ParameterIds::presetExtension, PresetFavourites::fileName }, shouldStop);
}

std::function<PresetScanJob::Result (const juce::File&, const PresetScanJob::ShouldStop&)> PresetScanJob::withOwnNames()
{
    return [names = Names{ ParameterIds::presetExtension, PresetFavourites::fileName }] (const juce::File& root, const ShouldStop& shouldStop)
    { return run (root, names, shouldStop); };
}
