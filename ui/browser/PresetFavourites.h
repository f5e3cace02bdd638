#pragma once

#include "state/PresetMetadata.h"

/** The favourites file "favorite.txt" in the presets root: one key per line, CR LF between lines,
    UTF-8. A key is sound bank, space, first tag, space, name; keys are compared ignoring case. */
namespace PresetFavourites
{
inline const juce::String fileName{ "favorite.txt" };

/** Largest favourites file read; a bigger one marks nothing. */
constexpr juce::int64 maxBytes = 1024 * 1024;

juce::String keyOf (const PresetMetadata& record);

/** The lines of the root's favourites file; none when it is missing or too large. */
juce::StringArray read (const juce::File& root);

bool contains (const juce::StringArray& favourites, const juce::String& key);

/** Writes the keys of every favourite record, in record order. False when the write failed. */
bool write (const juce::File& root, const juce::Array<PresetMetadata>& records);
} // namespace PresetFavourites
