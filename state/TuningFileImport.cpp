/*
 * Turns tuning text into a TuningTable. Bytes are capped at 4 MiB and decoded as strict UTF-8, or
 * as Latin-1 when that fails. loadTunFile then resets the table and fills pitches from the "note N
 * = cents" lines of one section. importTuning gets those bytes from a local file or from any other
 * URL. After a local import it stores a path in the settings, and dialogStartLocation reads that
 * path back.
 */
#include "state/TuningFileImport.h"

#include <algorithm>
#include <cmath>

#include "engine/TuningTable.h"
#include "processor/ParameterIds.h"
#include "state/KivPropertiesBase.h"
#include "state/ProgramDocument.h"
#include "state/StrictNumber.h"
#include "state/Utf8Text.h"

namespace
{
// Real tuning files are a few kilobytes; anything far larger is not one.
constexpr int largestFileBytes = 4 * 1024 * 1024;

juce::String readAtMost (juce::InputStream& stream)
{
    juce::MemoryBlock block;
    stream.readIntoMemoryBlock (block, largestFileBytes);
    return TuningFileImport::decodeText (block.getData(), block.getSize());
}
} // namespace

juce::String TuningFileImport::decodeText (const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*> (data);
    // The cap applies here as well, so callers of decodeText and loadTunData are bounded too, not
    // only the stream and file readers.
    size = std::min (size, (size_t) largestFileBytes);
    if (auto text = Utf8Text::decodeStrict (bytes, size))
        return *text;
    return Utf8Text::decodeLatin1 (bytes, size);
}

void TuningFileImport::loadTunData (TuningTable& table, const void* data, size_t size, const juce::String& name)
{
    loadTunFile (table, decodeText (data, size), name);
}

void TuningFileImport::loadTunFile (TuningTable& table, const juce::String& text, const juce::String& name)
{
    // The reset happens before parsing. Text with no tuning section still leaves the table
    // unlocked and renamed, with each note's pitch equal to its own number.
    table.locked = false;
    for (int note = 0; note < TuningTable::numNotes; ++note)
        table.pitches[(size_t) note] = (float) note;
    table.name.set (name);

    juce::String section;
    // [Exact Tuning] wins when both headers are present. The section ends at the next '[', so
    // later sections are never read.
    if (text.contains ("[Exact Tuning]"))
        section = text.fromFirstOccurrenceOf ("[Exact Tuning]", false, false);
    else if (text.contains ("[Tuning]"))
        section = text.fromFirstOccurrenceOf ("[Tuning]", false, false);
    else
        return;

    section = section.upToFirstOccurrenceOf ("[", false, false);

    juce::StringArray lines;
    lines.addTokens (section, "\n", {});

    for (auto line : lines)
    {
        line = line.trim();
        if (line.startsWithChar (';') || ! line.startsWith ("note"))
            continue;

        juce::StringArray parts;
        // Every "note" is removed and the rest is split at '=': "note 69 = 6900" gives "69" and
        // "6900".
        parts.addTokens (line.replace ("note", {}).trim(), "=", {});
        if (parts.size() < 2)
            continue;

        // Read as JUCE would ("60abc" is note 60), but never by code that can overflow. A value
        // that does not fit, infinity and NaN are passed over; absurd values fail the upper bound,
        // which also keeps the narrowing to float defined.
        const auto note = StrictNumber::leadingInt (parts[0]);
        const auto cents = StrictNumber::leadingDouble (parts[1]);
        // A note outside 0..numNotes-1, or cents outside 0 to highestPitch times 100, is skipped
        // and keeps its reset pitch. A later line for the same note overwrites an earlier one.
        if (note < 0 || note >= TuningTable::numNotes || ! cents.has_value() || ! (*cents >= 0.0 && *cents <= highestPitch * 100.0))
            continue;

        const auto pitch = (float) *cents * 0.01f;
        // "6900" cents gives pitch 69.0. The min stops float rounding of an in-range value from
        // landing above highestPitch.
        table.pitches[(size_t) note] = std::min (pitch, highestPitch);
    }
}

bool TuningFileImport::importTuning (const juce::URL& url, TuningTable& table, KivPropertiesBase& settings)
{
    if (url.isEmpty())
        return false;

    if (url.isLocalFile())
    {
        // Only a regular file, opened without blocking: a pipe or a device chosen by mistake can
        // neither stall the editor nor be read without end.
        const auto file = url.getLocalFile();
        juce::MemoryBlock bytes;
        juce::String error;
        // A failed read returns false before the table is touched.
        if (! ProgramDocument::readBytes (file, bytes, error, (size_t) largestFileBytes))
            return false;

        loadTunFile (table, decodeText (bytes.getData(), bytes.getSize()), file.getFileName());
        // The stored value is the chosen file's full path with a separator appended, and it is
        // stored only after a local import.
        settings.setValue (ParameterIds::tuningDirectory, file.getFullPathName() + juce::File::getSeparatorString());
        return true;
    }

    auto stream = url.createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress));
    if (stream == nullptr)
        return false;

    // The name is the URL's last path segment, without parameters. True is returned even when the
    // stream held no tuning section.
    loadTunFile (table, readAtMost (*stream), url.toString (false).fromLastOccurrenceOf ("/", false, false));
    return true;
}

bool TuningFileImport::importTuning (const juce::FileChooser& chooser, TuningTable& table, KivPropertiesBase& settings)
{
    const auto results = chooser.getURLResults();
    return importTuning (results.isEmpty() ? juce::URL() : results.getReference (0), table, settings);
}

juce::File TuningFileImport::dialogStartLocation (KivPropertiesBase& settings)
{
    const auto remembered = settings.getValue (ParameterIds::tuningDirectory, {});
    if (remembered.isNotEmpty() && juce::File::isAbsolutePath (remembered))
    {
        const juce::File location (juce::File::addTrailingSeparator (remembered));
        if (location.exists())
            return location;
    }

    // A remembered path that is empty, relative or gone falls back to the presets folder.
    return juce::File (settings.getPresetsDirectory());
}
