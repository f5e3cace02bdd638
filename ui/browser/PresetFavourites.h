#pragma once

#include <string>
#include <vector>

#include "state/PresetMetadata.h"

/** The favourites file "favorite.txt" in the presets root: one key per line, CR LF between lines,
    UTF-8. A key is sound bank, space, first tag, space, name; keys are compared ignoring case.

    The file may come from elsewhere and hold lines this product cannot read: such a line marks
    nothing but is kept byte for byte. Every change is applied to the lines as they are in the file
    at that moment, so whatever it does not mean to change stays as it was; a file that cannot be
    read whole (too large, not a regular file, unreadable) is never rewritten. */
namespace PresetFavourites
{
inline const juce::String fileName{ "favorite.txt" };

/** Largest favourites file read; a bigger one marks nothing and is not changed. */
constexpr juce::int64 maxBytes = 1024 * 1024;

juce::String keyOf (const PresetMetadata& record);

/** The file as it is now, line by line. */
struct Lines
{
    bool readable = true; // read whole, or missing: a change may be written
    juce::String problem; // why not, when not
    juce::String reason;  // what is wrong with the file, as "is larger than 1 MiB"; empty when readable

    struct Line
    {
        std::string bytes, end; // the line without its end, and its end as found ("" for the last)
    };
    std::vector<Line> lines;

    /** The keys of the lines that are strict UTF-8. */
    juce::StringArray keys() const;
};

Lines readLines (const juce::File& root);

/** As readLines, for the favourites file itself; touches no static object (the scan thread may
    outlive them). */
Lines readFile (const juce::File& file);

/** The keys of the root's favourites file; none when it is missing or cannot be read. */
juce::StringArray read (const juce::File& root);

bool contains (const juce::StringArray& favourites, const juce::String& key);

/** Marks or unmarks one key in the file as it is now: adds a line for it, or removes every line
    equal to it. Nothing is written when nothing changes. Returns why it was refused or failed;
    empty on success. */
juce::String mark (const juce::File& root, const juce::String& key, bool favourite);

/** Turns every line equal to oldKey into newKey; nothing is written when none is. Returns why it was
    refused or failed; empty on success. */
juce::String renameKey (const juce::File& root, const juce::String& oldKey, const juce::String& newKey);
} // namespace PresetFavourites
