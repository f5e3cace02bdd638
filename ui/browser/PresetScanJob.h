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

/** The names a scan looks for, its own copies: a scan may outlive the process's static objects
    (a host that quits while a scan of a large folder runs on). */
struct Names
{
    juce::String presetExtension, favouritesFile;
};

/** A scan cut short returns what it has; its caller drops it. A scan told to stop reads nothing more. */
Result run (const juce::File& root, const Names& names, const ShouldStop& shouldStop);

/** As above, with the product's names. */
Result run (const juce::File& root, const ShouldStop& shouldStop);

/** A scan that holds copies of the product's names, made now. */
std::function<Result (const juce::File& root, const ShouldStop& shouldStop)> withOwnNames();
} // namespace PresetScanJob
