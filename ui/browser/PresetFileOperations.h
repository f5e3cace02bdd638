#pragma once

#include <juce_core/juce_core.h>

/** The browser's changes to preset files. None overwrites or unlinks a preset: every target is
    checked to be free and the moves refuse to replace a file. */
namespace PresetFileOperations
{
struct Outcome
{
    bool ok = false;
    juce::File file;      // the file made: the copy, the renamed or the deleted preset's new name
    juce::String message; // why it was refused or failed; empty on success

    static Outcome success (juce::File f) { return { true, std::move (f), {} }; }
    static Outcome failure (juce::String m) { return { false, {}, std::move (m) }; }
};

/** Numbered candidates after the file itself: name_000 to name_998. */
constexpr int maxNumberedSiblings = 999;

/** The file itself when free, else the first free of name_000 ... name_998 with the same
    extension; a default (invalid) file when all are taken. */
juce::File uniqueSibling (const juce::File& file);

/** Why a typed preset name cannot be a file name in its folder; empty when it can. */
juce::String checkNewName (const juce::String& typedName);

/** Why a preset file of this name could not be handled whole: its deleted name (the longest the
    browser derives, "<name><ext><ext>_000.deleted") would not fit the folder's longest file name.
    Empty when it fits. */
juce::String checkNameLength (const juce::File& presetFile);

/** Moves a file to a free target; refuses, never replaces, when the target exists (except a
    change of letter case of the same file). */
bool moveWithoutReplacing (const juce::File& from, const juce::File& to);

/** Renames a preset within its folder, keeping its extension. */
Outcome rename (const juce::File& preset, const juce::String& typedName);

/** Moves a preset aside to "<name><ext><ext>.deleted", or the first free numbered variant. */
Outcome moveToDeleted (const juce::File& preset);

/** Copies a preset to its first free numbered sibling. */
Outcome copy (const juce::File& preset);

/** The tags attribute for typed tags: "," and ";" count as spaces, duplicates ignoring case and
    empty pieces go, the rest is joined with single spaces. */
juce::String normaliseTags (const juce::String& typed);

/** Edited information for the selected presets; only the fields marked edited are written. */
struct InfoEdits
{
    bool authorEdited = false, soundbankEdited = false, tagsEdited = false, descriptionEdited = false;
    juce::String author, soundbank, tags, description;

    bool any() const { return authorEdited || soundbankEdited || tagsEdited || descriptionEdited; }
};

/** Writes the edited fields into one preset file's root attributes; a file that is missing,
    refused, not XML or read-only for the user is left alone. */
Outcome writeInfo (const juce::File& preset, const InfoEdits& edits);
} // namespace PresetFileOperations
