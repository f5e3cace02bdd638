#pragma once

#include <functional>

#include "state/PresetList.h"
#include "state/PresetMetadata.h"

/** Turns the preset files below a presets root into records. Pure functions: the scan job runs
    them on its worker thread, tests run them directly. */
namespace PresetScanner
{
/** Lets a long scan stop early; returns true when it should. */
using ShouldStop = std::function<bool()>;

/** Every preset file below root at any depth (any letter case of the extension, hidden files too,
    no folder entered twice), in natural order of the full paths ignoring case, with the count of
    those left out: names that are not strict UTF-8 and files that are not regular. Empty when
    root is missing or when asked to stop. */
PresetFolderListing listFolder (const juce::File& root, const ShouldStop& shouldStop = {});

/** The files of listFolder. */
juce::Array<juce::File> listFiles (const juce::File& root, const ShouldStop& shouldStop = {});

/** The file's folder relative to root: "." directly in root, else "/"-separated folder names. */
juce::String relativeFolder (const juce::File& root, const juce::File& file);

/** A record from the folder the file lies in, before the file's own attributes are read. */
PresetMetadata recordFromFolder (const juce::File& root, const juce::File& file, int index);

/** Overlays the record with the attributes of its own file; nothing for a missing, refused or
    unparsable file. */
void readFromFile (PresetMetadata& record);

/** The records of the given files in order, favourites marked. Stops with what it has when asked. */
juce::Array<PresetMetadata> scan (const juce::File& root,
                                  const juce::Array<juce::File>& files,
                                  const juce::StringArray& favourites,
                                  const ShouldStop& shouldStop = {});

/** For tests: while one lives, every scan calls the function on the scanning thread at the point
    named, so that a test can hold a scan where it wants it. */
class ScopedHook
{
public:
    enum class Point
    {
        beforeEachFile, // before each file, where a scan told to stop still reads nothing more
        fileInHand      // with each file in hand, past the last look at the stop and before the file
                        // is read: it stands for a file that takes any time to read
    };

    ScopedHook (Point point, void (*hook)());
    ~ScopedHook();

    ScopedHook (const ScopedHook&) = delete;
    ScopedHook& operator= (const ScopedHook&) = delete;

private:
    const Point point;
};
} // namespace PresetScanner
