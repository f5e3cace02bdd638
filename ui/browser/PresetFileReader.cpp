/*
 * Wraps the strict program-document reads in the browser's Result. A file is first checked to
 * exist, and a stream is copied into memory up to one byte past the cap. Both paths end in
 * fromReading, which either prefixes the reader's error or moves its text and tree across.
 */
#include "ui/browser/PresetFileReader.h"

#include "state/ProgramDocument.h"

namespace
{
PresetFileReader::Result fromReading (ProgramDocument::Reading reading)
{
    PresetFileReader::Result result;
    if (! reading.ok())
    {
        result.error = "The preset was not loaded: " + reading.error;
        return result;
    }
    result.text = reading.text;
    result.document = std::move (reading.document);
    return result;
}
} // namespace

PresetFileReader::Result PresetFileReader::read (const juce::File& file)
{
    if (! file.existsAsFile())
    {
        Result missing;
        missing.error = "The preset file does not exist.";
        return missing;
    }
    return fromReading (ProgramDocument::readFile (file));
}

PresetFileReader::Result PresetFileReader::read (juce::InputStream& stream)
{
    juce::MemoryBlock bytes;
    // Reading one byte beyond largestBytes lets the next test tell a stream over the cap from one
    // exactly at it, without reading the rest of the stream.
    stream.readIntoMemoryBlock (bytes, (juce::pointer_sized_int) ProgramDocument::largestBytes + 1);
    if (bytes.getSize() > ProgramDocument::largestBytes)
    {
        Result tooLarge;
        tooLarge.error = "The preset was not loaded: it is larger than 4 MiB.";
        return tooLarge;
    }
    return fromReading (ProgramDocument::parseProgram (bytes.getData(), bytes.getSize()));
}

std::unique_ptr<juce::XmlElement> PresetFileReader::parse (const juce::File& file)
{
    return read (file).document;
}
