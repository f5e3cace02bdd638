#include "ui/browser/PresetScanJob.h"

#include "ui/browser/PresetFavourites.h"
#include "ui/browser/PresetScanner.h"

PresetScanJob::PresetScanJob (juce::File rootToScan, juce::uint64 scanGeneration, Delivery deliveryFunction)
    : juce::ThreadPoolJob ("preset scan"), root (std::move (rootToScan)), generation (scanGeneration),
      deliver (std::move (deliveryFunction))
{
}

juce::ThreadPoolJob::JobStatus PresetScanJob::runJob()
{
    const auto stop = [this]
    { return shouldExit(); };

    Result result;
    const auto listing = PresetScanner::listFolder (root, stop);
    result.leftOut = listing.leftOut;
    const auto favourites = PresetFavourites::readLines (root);
    if (! favourites.readable)
        result.favouritesProblem = "No favourites are shown: " + PresetFavourites::fileName + " " + favourites.reason + ".";
    result.records = PresetScanner::scan (root, listing.files, favourites.keys(), stop);

    // A scan cut short would show a partial list; the one that replaced it delivers instead.
    if (! shouldExit())
        deliver (generation, std::move (result));

    return jobHasFinished;
}
