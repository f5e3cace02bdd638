#pragma once

#include <functional>

#include <juce_core/juce_core.h>

#include "state/PresetList.h"
#include "state/PresetMetadata.h"

/** One scan of a presets folder, as the browser's scan thread runs it: the files, their records
    with the favourites marked, and what was left out. It touches nothing but the folder and what
    it returns, and stops between folder entries and between files as soon as it is asked to. */
namespace PresetScanJob
{
struct Result
{
    juce::Array<PresetMetadata> records;
    PresetsLeftOut leftOut;
    juce::String favouritesProblem; // why no favourite is marked although the file is there
};

using ShouldStop = std::function<bool()>;

/** A scan cut short returns what it has; its caller drops it. */
Result run (const juce::File& root, const ShouldStop& shouldStop);
} // namespace PresetScanJob
