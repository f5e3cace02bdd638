#pragma once

#include <juce_core/juce_core.h>

#include "state/ProgramDocument.h"

/** One preset file as the browser sees it, and the descriptive data of the current program.
    Only soundbank, soundbankLabel, tags, author and description come from a program document;
    the browser fills the rest from the file system. */
struct PresetMetadata
{
    int index = -1;
    juce::String path;
    juce::String folder;
    juce::String name;
    juce::String soundbank;
    juce::String soundbankLabel;
    juce::StringArray tags;
    juce::String author;
    juce::String description;
    bool isFavourite = false;
};

/** Updates the document-borne fields of a record from a program document's root; an absent root
    changes nothing. Attributes that are absent leave their field as it was. */
void readPresetMetadata (const juce::XmlElement* root, PresetMetadata& metadata);

/** The same from a plain tree's root; touches no static object, so the browser's scan may use it
    while a quitting host destroys them. */
void readPresetMetadata (const ProgramDocument::Element& root, PresetMetadata& metadata);
