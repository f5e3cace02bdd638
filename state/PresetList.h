#pragma once

#include <functional>

#include <juce_core/juce_core.h>

#include "processor/PresetSelectorInterface.h"

/** What a listing left out, and why: files with the preset extension it would not list, and
    entries it could not look at, which may have been presets or folders of them. */
struct PresetsLeftOut
{
    int namesNotUtf8 = 0;    // the name, or a folder's name on the way, is not strict UTF-8
    int notRegularFiles = 0; // a pipe, a device, a socket, or a link to one

    int danglingLinks = 0;      // a link whose target is not there
    int linkLoops = 0;          // a link that leads round in a loop
    int unreadableFolders = 0;  // a folder that cannot be opened or looked into
    int pathsTooLong = 0;       // a file or folder whose path is longer than the system allows

    int presetFiles() const noexcept { return namesNotUtf8 + notRegularFiles; }
    int notLookedAt() const noexcept { return danglingLinks + linkLoops + unreadableFolders + pathsTooLong; }
    int total() const noexcept { return presetFiles() + notLookedAt(); }
};

/** The preset files below a folder, and what was left out. */
struct PresetFolderListing
{
    juce::Array<juce::File> files;
    PresetsLeftOut leftOut;
};

/** Every regular file below folder, at any depth, whose name ends in "." and the extension in any
    letter case, hidden files included, sorted naturally by full path without regard to case. Names
    are read as bytes and become files only when they are strict UTF-8 (JUCE's lenient decoding
    would turn an overlong "/" into a separator); the others are counted. Links are followed, but
    no folder is entered twice, so a link loop cannot hang the walk. Nothing is opened but folders.
    Entries that cannot be looked at (links that lead nowhere or loop, folders that cannot be
    read, paths too long for the system) are counted too.
    Stops with an empty list as soon as shouldStop (when given) returns true. */
PresetFolderListing listPresetFolder (const juce::File& folder, const juce::String& extensionWithoutDot,
                                      const std::function<bool()>& shouldStop = {});

/** The regular files (or, with folders true, the folders) directly in folder whose names are strict
    UTF-8, links followed, sorted as above; names that are not UTF-8 are passed over. */
juce::Array<juce::File> listFolderEntries (const juce::File& folder, bool folders);

/** The files of listPresetFolder. */
juce::Array<juce::File> findPresetFiles (const juce::File& folder, const juce::String& extensionWithoutDot);

/** The processor's preset list: every preset file below the selector's presets folder. */
juce::Array<juce::File> listPresetFiles (PresetSelectorInterface& selector);

/** Reads a preset file through the strict document reader (ProgramDocument::readFile) and hands it
    to the selector; a file that is refused is reported to the selector and changes nothing. True
    when the file became the current preset. */
bool loadPresetFile (const juce::File& file, PresetSelectorInterface& selector);

/** Loads the preset delta places after the current one, passing over files that are refused;
    nothing at either end of the list. */
void stepPreset (int delta, PresetSelectorInterface& selector);

/** Loads the file at index of the preset list; nothing when there is no such file. */
void loadPresetFileAt (int index, PresetSelectorInterface& selector);
