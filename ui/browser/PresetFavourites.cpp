/*
 * Reads and edits the favourites file in the presets root as a list of raw lines, each keeping its
 * own line end. Every edit first takes the presets folder's lock, then re-reads the file, changes
 * only matching lines, and writes all lines back through SafeFileWriter. A line is compared as a
 * key only if it decodes as strict UTF-8; any other line matches nothing and is written back
 * unchanged. Edits return an empty string on success, or a message saying why nothing was changed.
 */
#include "ui/browser/PresetFavourites.h"

#include <memory>
#include <optional>

#include "state/FolderLock.h"
#include "state/ProgramDocument.h"
#include "state/SafeFileWriter.h"
#include "state/Utf8Text.h"

namespace
{
// The file name can be overridden so readFile can name the file it actually read.
juce::String refusal (const juce::String& why, const juce::String& name = PresetFavourites::fileName)
{
    return "The favourites were not changed: " + name + " in the presets folder " + why + ".";
}

/** Another process may change the file at the same time (a host that runs each instance in a
    process of its own): every read-change-write of it holds the presets folder's lock. A missing
    folder has no file to guard; the write then fails with its own reason. */
std::unique_ptr<FolderLock> lockFolder (const juce::File& root, juce::String& refusal)
{
    if (! root.isDirectory())
        return {};
    auto lock = std::make_unique<FolderLock> (root);
    if (! lock->isHeld())
        refusal = "The favourites were not changed: the presets folder " + lock->getFailure() + ".";
    return lock;
}

// A key holding CR or LF would be split into two lines when the file is read back, so such keys
// are refused.
const juce::String lineBreakRefusal{ "The favourites were not changed: a favourite's sound bank, tag or name cannot hold a line break." };

bool breaksLine (const juce::String& key) { return key.containsAnyOf ("\r\n"); }

std::string bytesOf (const juce::String& key) { return key.toStdString(); }

// An empty result for bytes that are not strict UTF-8; that line then equals no key.
std::optional<juce::String> keyOfLine (const std::string& bytes) { return Utf8Text::decodeStrict (bytes.data(), bytes.size()); }

bool lineIsKey (const PresetFavourites::Lines::Line& line, const juce::String& key)
{
    const auto text = keyOfLine (line.bytes);
    return text.has_value() && text->equalsIgnoreCase (key);
}

// Each line is written with its own recorded end, so lines that were not edited keep their exact
// bytes and line breaks.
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
    // Not tags[0]: for a record without tags that is a static string, and the scan may run on while
    // a quitting host destroys the static objects.
    const auto firstTag = record.tags.isEmpty() ? juce::String() : record.tags.getReference (0);
    // For example, sound bank "Factory", tags Pad and Warm, and name "Glass" give "Factory Pad
    // Glass"; with no tags the result has two spaces in the middle.
    return record.soundbank + " " + firstTag + " " + record.name;
}

juce::StringArray PresetFavourites::Lines::keys() const
{
    juce::StringArray result;
    for (const auto& line : lines)
        if (const auto text = keyOfLine (line.bytes))
            result.add (*text);
    return result;
}

PresetFavourites::Lines PresetFavourites::readLines (const juce::File& root) { return readFile (root.getChildFile (fileName)); }

PresetFavourites::Lines PresetFavourites::readFile (const juce::File& path)
{
    Lines file;
    // A missing file reads as empty but readable, so the first mark creates it. A dangling link
    // goes on to readBytes, which fails, so the file is marked unreadable and is never written.
    if (! path.exists() && ! path.isSymbolicLink())
        return file;

    juce::MemoryBlock bytes;
    juce::String error;
    if (! ProgramDocument::readBytes (path, bytes, error, (size_t) maxBytes))
    {
        file.readable = false;
        // The "is " prefix turns a size error into a phrase like "is larger than ...", which fits
        // after the file name in the refusal.
        file.reason = (error.startsWith ("larger") ? "is " : "") + error;
        file.problem = refusal (file.reason, path.getFileName());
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
        // CR followed by LF is one end of two bytes. For example, "a\r\nb\rc" gives "a" with CR
        // LF, "b" with CR, and "c" with no end.
        const auto endLength = (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n') ? 2u : 1u;
        file.lines.push_back ({ std::string (data + start, i - start), std::string (data + i, endLength) });
        i += endLength - 1;
        start = i + 1;
    }
    // Text after the last line break becomes a final line with no end; a file that ends with a
    // break gets no empty last line.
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

    juce::String lockFailure;
    // The lock lives until return and covers the read and the write; no lock is taken for a root
    // that is not a folder.
    const auto lock = lockFolder (root, lockFailure);
    if (lockFailure.isNotEmpty())
        return lockFailure;

    auto file = readLines (root);
    if (! file.readable)
        return file.problem;

    auto& lines = file.lines;
    const auto before = lines.size();
    if (favourite)
    {
        // A key already present, in any letter case, writes nothing.
        for (const auto& line : lines)
            if (lineIsKey (line, key))
                return {};
        // A last line without an end gets CR LF first; otherwise the new key would be joined onto
        // it.
        if (! lines.empty() && lines.back().end.empty())
            lines.back().end = "\r\n";
        lines.push_back ({ bytesOf (key), {} });
    }
    else
    {
        // Every matching line is removed, duplicates included; if the count is unchanged, nothing
        // matched and nothing is written.
        std::erase_if (lines, [&] (const Lines::Line& line) { return lineIsKey (line, key); });
        if (lines.size() == before)
            return {};
    }
    return writeLines (root, file);
}

juce::String PresetFavourites::renameKey (const juce::File& root, const juce::String& oldKey, const juce::String& newKey)
{
    // This compare is exact, so a change in letter case only still rewrites the lines.
    if (oldKey == newKey)
        return {};
    if (breaksLine (newKey))
        return lineBreakRefusal;

    juce::String lockFailure;
    const auto lock = lockFolder (root, lockFailure);
    if (lockFailure.isNotEmpty())
        return lockFailure;

    auto file = readLines (root);
    if (! file.readable)
        return file.problem;

    bool changed = false;
    for (auto& line : file.lines)
    {
        // Every matching line is replaced, so duplicates all become newKey.
        if (lineIsKey (line, oldKey))
        {
            line.bytes = bytesOf (newKey);
            changed = true;
        }
    }
    return changed ? writeLines (root, file) : juce::String();
}
