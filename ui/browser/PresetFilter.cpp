/*
 * Narrows a scan's records to those the browser shows, and builds the entries its sound-bank and
 * tag filters offer. accepts tests its conditions in a fixed order and returns at the first that
 * fails. apply keeps accepted records in their given order. The two entry builders remove
 * duplicates by linear search over what they have gathered so far.
 */
#include "ui/browser/PresetFilter.h"

#include <algorithm>

bool PresetFilter::accepts (const PresetMetadata& record) const
{
    if (favouritesOnly && ! record.isFavourite)
        return false;

    if (! selectedSoundbanks.isEmpty())
    {
        const auto bank = record.soundbank.toLowerCase();
        const auto found = std::any_of (selectedSoundbanks.begin(), selectedSoundbanks.end(),
                                        [&] (const juce::String& s)
                                        { return s.toLowerCase() == bank; });
        if (! found)
            return false;
    }

    if (! selectedTags.isEmpty())
    {
        const auto found = std::any_of (selectedTags.begin(), selectedTags.end(),
                                        [&] (const juce::String& s)
                                        { return record.tags.contains (s, true); });
        if (! found)
            return false;
    }

    // The search text is matched as a substring of the name alone, ignoring case; tags, bank and
    // description are not searched.
    return record.name.containsIgnoreCase (searchText);
}

juce::Array<PresetMetadata> PresetFilter::apply (const juce::Array<PresetMetadata>& records) const
{
    juce::Array<PresetMetadata> result;
    for (const auto& record : records)
        if (accepts (record))
            result.add (record);
    return result;
}

std::vector<std::pair<juce::String, juce::String>> PresetFilter::soundbankEntries (const juce::Array<PresetMetadata>& records)
{
    std::vector<std::pair<juce::String, juce::String>> entries;
    for (const auto& record : records)
    {
        // Banks shorter than two characters, the empty bank among them, get no entry.
        if (record.soundbank.length() < 2)
            continue;

        const auto key = record.soundbank.toLowerCase();
        const auto seen = std::any_of (entries.begin(), entries.end(),
                                       [&] (const auto& e)
                                       { return e.first.toLowerCase() == key; });
        // The first record of a bank fixes both the spelling kept as the key and the label shown.
        if (! seen)
            entries.emplace_back (record.soundbank, record.soundbankLabel);
    }

    std::sort (entries.begin(), entries.end(),
               [] (const auto& a, const auto& b)
               { return a.second.compareIgnoreCase (b.second) < 0; });
    return entries;
}

juce::StringArray PresetFilter::tagEntries (const juce::Array<PresetMetadata>& records)
{
    juce::StringArray tags;
    for (const auto& record : records)
        for (const auto& tag : record.tags)
            if (tag.length() >= 2 && ! tags.contains (tag, true))
                tags.add (tag);

    std::sort (tags.begin(), tags.end(), [] (const juce::String& a, const juce::String& b)
               { return a.compareIgnoreCase (b) < 0; });
    return tags;
}
