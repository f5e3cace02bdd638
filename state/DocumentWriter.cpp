/*
 * Turns a program document into text with forbidden characters rewritten, then proves the exact
 * bytes parse back as a program document before anything is written. The checked bytes go to
 * SafeFileWriter, either replacing a file or creating a new one, and host state wraps single-line
 * text instead. Nothing is written when the check fails.
 */
#include "state/DocumentWriter.h"

#include "state/SafeFileWriter.h"

namespace
{
juce::String fromRewritten (const juce::String& written)
{
    // The rewrite works on UTF-8 bytes with an explicit length, and the String is rebuilt from the
    // returned buffer's size.
    const auto text = ProgramDocument::withForbiddenReferencesReplaced (written.toRawUTF8(), written.getNumBytesAsUTF8());
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

/** The bytes as they will be on disk, checked there, so that line endings are read as written. */
juce::Result checked (const juce::String& documentText, const char* lineEndings, juce::MemoryOutputStream& bytes)
{
    // No byte order mark is written, and with null line endings the text's own line breaks are
    // kept.
    bytes.writeText (documentText, false, false, lineEndings);
    const auto reading = ProgramDocument::parseXml (bytes.getData(), bytes.getDataSize());
    if (! reading.ok())
        return juce::Result::fail ("what would be written does not read back (" + reading.error + ")");
    return juce::Result::ok();
}
} // namespace

juce::String DocumentWriter::textOf (const juce::XmlElement& document, const juce::XmlElement::TextFormat& format)
{
    // JUCE writes every character outside printable ASCII as a numeric reference, so each forbidden
    // one is such a reference in its text.
    return fromRewritten (document.toString (format));
}

juce::MemoryBlock DocumentWriter::hostStateOf (const juce::XmlElement& document)
{
    // Host state uses the single-line format.
    const auto text = textOf (document, juce::XmlElement::TextFormat().singleLine());
    return ProgramDocument::wrapAsHostState (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::Result DocumentWriter::replaceFile (const juce::File& target, const juce::XmlElement& document, const char* lineEndings)
{
    return replaceFile (target, textOf (document), lineEndings);
}

juce::Result DocumentWriter::replaceFile (const juce::File& target, const juce::String& documentText, const char* lineEndings)
{
    juce::MemoryOutputStream bytes;
    // Failing the check returns before SafeFileWriter runs, so the target file stays untouched.
    if (auto result = checked (documentText, lineEndings, bytes); result.failed())
        return result;
    return SafeFileWriter::replaceFile (target, bytes.getData(), bytes.getDataSize());
}

juce::Result DocumentWriter::createNewFile (const juce::File& target, const juce::String& documentText)
{
    juce::MemoryOutputStream bytes;
    // New files keep the text's line endings as they are.
    if (auto result = checked (documentText, nullptr, bytes); result.failed())
        return result;
    return SafeFileWriter::createNewFile (target, bytes.getData(), bytes.getDataSize());
}
