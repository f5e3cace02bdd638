#pragma once

#include <utility>
#include <vector>

#include "state/PresetMetadata.h"

/** What the browser narrows its list by. All four conditions must hold; within the sound-bank and
    tag selections any one entry is enough. Letter case is ignored throughout. */
struct PresetFilter
{
    bool favouritesOnly = false;
    juce::StringArray selectedSoundbanks;
    juce::StringArray selectedTags;
    juce::String searchText;

    bool accepts (const PresetMetadata& record) const;
    juce::Array<PresetMetadata> apply (const juce::Array<PresetMetadata>& records) const;

    /** The sound-bank filter entries of a scan: (name, label) of the first record of each bank of at
        least two characters, banks compared ignoring case, sorted by label ignoring case. */
    static std::vector<std::pair<juce::String, juce::String>> soundbankEntries (const juce::Array<PresetMetadata>& records);

    /** The tag filter entries of a scan: every tag of at least two characters, the first spelling
        of each, sorted ignoring case. */
    static juce::StringArray tagEntries (const juce::Array<PresetMetadata>& records);
};
