#include "state/TuningFileImport.h"

#include <cmath>

#include "engine/TuningTable.h"
#include "processor/ParameterIds.h"
#include "state/KivPropertiesBase.h"

namespace
{
// Real tuning files are a few kilobytes; anything far larger is not one.
constexpr int largestFileBytes = 4 * 1024 * 1024;

juce::String readAtMost (juce::InputStream& stream)
{
    juce::MemoryBlock block;
    stream.readIntoMemoryBlock (block, largestFileBytes);
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()), (int) block.getSize());
}
} // namespace

void TuningFileImport::loadTunFile (TuningTable& table, const juce::String& text, const juce::String& name)
{
    table.locked = false;
    for (int note = 0; note < TuningTable::numNotes; ++note)
        table.pitches[(size_t) note] = (float) note;
    table.name.set (name);

    juce::String section;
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
        parts.addTokens (line.replace ("note", {}).trim(), "=", {});
        if (parts.size() < 2)
            continue;

        const auto note = parts[0].getIntValue();
        const auto cents = parts[1].getDoubleValue();

        // NaN fails every comparison; infinity and absurd values fail the upper bound, which also
        // keeps the narrowing to float defined.
        if (note < 0 || note >= TuningTable::numNotes || ! (cents >= 0.0 && cents <= highestPitch * 100.0))
            continue;

        const auto pitch = (float) cents * 0.01f;
        table.pitches[(size_t) note] = std::min (pitch, highestPitch);
    }
}

bool TuningFileImport::importTuning (const juce::URL& url, TuningTable& table, KivPropertiesBase& settings)
{
    if (url.isEmpty())
        return false;

    auto stream = url.createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress));
    if (stream == nullptr)
        return false;

    if (! url.isLocalFile())
    {
        loadTunFile (table, readAtMost (*stream), url.toString (false).fromLastOccurrenceOf ("/", false, false));
        return true;
    }

    stream.reset();
    const auto file = url.getLocalFile();
    juce::FileInputStream fileStream (file);
    loadTunFile (table, fileStream.openedOk() ? readAtMost (fileStream) : juce::String(), file.getFileName());

    settings.setValue (ParameterIds::tuningDirectory, file.getFullPathName() + juce::File::getSeparatorString());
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

    return juce::File (settings.getPresetsDirectory());
}
