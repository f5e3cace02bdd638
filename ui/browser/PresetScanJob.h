#pragma once

#include <functional>

#include <juce_core/juce_core.h>

#include "state/PresetList.h"
#include "state/PresetMetadata.h"

/** One scan of a presets folder on the list's worker thread. It fills records of its own and hands
    them over whole, tagged with its generation, so the owner can drop a scan that a newer one
    replaced; it stops between files as soon as the pool asks it to. */
class PresetScanJob : public juce::ThreadPoolJob
{
public:
    struct Result
    {
        juce::Array<PresetMetadata> records;
        PresetsLeftOut leftOut;
        juce::String favouritesProblem; // why no favourite is marked although the file is there
    };

    using Delivery = std::function<void (juce::uint64 generation, Result result)>;

    PresetScanJob (juce::File root, juce::uint64 generation, Delivery deliver);

    JobStatus runJob() override;

private:
    const juce::File root;
    const juce::uint64 generation;
    const Delivery deliver;
};
