#pragma once

#include <juce_core/juce_core.h>

#include "processor/PresetSelectorInterface.h"

/** Every file below folder, at any depth, whose extension is the given one in any letter case,
    hidden files included, sorted naturally by full path without regard to case. Symbolic links
    that lead back into the tree are not followed twice, so a link loop cannot hang the scan. */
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
