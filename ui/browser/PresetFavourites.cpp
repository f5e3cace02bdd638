#include "ui/browser/PresetFavourites.h"

#include <optional>

#include "state/ProgramDocument.h"
#include "state/SafeFileWriter.h"
#include "state/Utf8Text.h"

namespace
{
juce::String refusal (const juce::String& why)
{
    return "The favourites were not changed: " + PresetFavourites::fileName + " in the presets folder " + why + ".";
}

const juce::String lineBreakRefusal{ "The favourites were not changed: a favourite's sound bank, tag or name cannot hold a line break." };

bool breaksLine (const juce::String& key) { return key.containsAnyOf ("\r\n"); }

std::string bytesOf (const juce::String& key) { return key.toStdString(); }

std::optional<juce::String> keyOfLine (const std::string& bytes) { return Utf8Text::decodeStrict (bytes.data(), bytes.size()); }

bool lineIsKey (const PresetFavourites::Lines::Line& line, const juce::String& key)
{
    const auto text = keyOfLine (line.bytes);
    return text.has_value() && text->equalsIgnoreCase (key);
}

juce::String writeLines (const juce::File& root, const PresetFavourites::Lines& file)
{
    std::string bytes;
    for (const auto& line : file.lines)
        bytes += line.bytes + line.end;

    const auto written = SafeFileWriter::replaceFile (root.getChildFile (PresetFavourites::fileName), bytes.data(), bytes.size());
    if (written.failed())
        return refusal ("could not be written (" + written.getErrorMessage() + ")");
    return {};
}
} // namespace

juce::String PresetFavourites::keyOf (const PresetMetadata& record)
{
    return record.soundbank + " " + record.tags[0] + " " + record.name;
}

juce::StringArray PresetFavourites::Lines::keys() const
{
    juce::StringArray result;
    for (const auto& line : lines)
        if (const auto text = keyOfLine (line.bytes))
            result.add (*text);
    return result;
}

PresetFavourites::Lines PresetFavourites::readLines (const juce::File& root)
{
    Lines file;
    const auto path = root.getChildFile (fileName);
    if (! path.exists() && ! path.isSymbolicLink())
        return file;

    juce::MemoryBlock bytes;
    juce::String error;
    if (! ProgramDocument::readBytes (path, bytes, error, (size_t) maxBytes))
    {
        file.readable = false;
        file.reason = (error.startsWith ("larger") ? "is " : "") + error;
        file.problem = refusal (file.reason);
        return file;
    }

    // A line ends at CR LF, LF or CR; each keeps its own end so that it is written back as it was.
    const auto* data = static_cast<const char*> (bytes.getData());
    const auto size = bytes.getSize();
    size_t start = 0;
    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] != '\r' && data[i] != '\n')
            continue;
        const auto endLength = (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n') ? 2u : 1u;
        file.lines.push_back ({ std::string (data + start, i - start), std::string (data + i, endLength) });
        i += endLength - 1;
        start = i + 1;
    }
    if (start < size)
        file.lines.push_back ({ std::string (data + start, size - start), {} });
    return file;
}

juce::StringArray PresetFavourites::read (const juce::File& root) { return readLines (root).keys(); }

bool PresetFavourites::contains (const juce::StringArray& favourites, const juce::String& key)
{
    for (const auto& line : favourites)
        if (line.equalsIgnoreCase (key))
            return true;
    return false;
}

juce::String PresetFavourites::mark (const juce::File& root, const juce::String& key, bool favourite)
{
    if (breaksLine (key))
        return lineBreakRefusal;

    auto file = readLines (root);
    if (! file.readable)
        return file.problem;

    auto& lines = file.lines;
    const auto before = lines.size();
    if (favourite)
    {
        for (const auto& line : lines)
            if (lineIsKey (line, key))
                return {};
        if (! lines.empty() && lines.back().end.empty())
            lines.back().end = "\r\n";
        lines.push_back ({ bytesOf (key), {} });
    }
    else
    {
        std::erase_if (lines, [&] (const Lines::Line& line) { return lineIsKey (line, key); });
        if (lines.size() == before)
            return {};
    }
    return writeLines (root, file);
}

juce::String PresetFavourites::renameKey (const juce::File& root, const juce::String& oldKey, const juce::String& newKey)
{
    if (oldKey == newKey)
        return {};
    if (breaksLine (newKey))
        return lineBreakRefusal;

    auto file = readLines (root);
    if (! file.readable)
        return file.problem;

    bool changed = false;
    for (auto& line : file.lines)
    {
        if (lineIsKey (line, oldKey))
        {
            line.bytes = bytesOf (newKey);
            changed = true;
        }
    }
    return changed ? writeLines (root, file) : juce::String();
}
