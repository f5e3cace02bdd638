#include "ui/browser/PresetScanJob.h"

#include "ui/browser/PresetFavourites.h"
#include "ui/browser/PresetScanner.h"

PresetScanJob::Result PresetScanJob::run (const juce::File& root, const ShouldStop& shouldStop)
{
    Result result;
    const auto listing = PresetScanner::listFolder (root, shouldStop);
    result.leftOut = listing.leftOut;
    const auto favourites = PresetFavourites::readLines (root);
    if (! favourites.readable)
        result.favouritesProblem = "No favourites are shown: " + PresetFavourites::fileName + " " + favourites.reason + ".";
    result.records = PresetScanner::scan (root, listing.files, favourites.keys(), shouldStop);
    return result;
}
