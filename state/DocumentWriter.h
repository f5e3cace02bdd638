#pragma once

#include <juce_core/juce_core.h>

#include "state/ProgramDocument.h"

/** The one way the product makes a document. JUCE's writer turns a character that XML 1.0 forbids
    (a control character in a name, U+FFFF) into a reference that every strict reader, the product's
    own included, refuses; here each such character becomes ProgramDocument::standIn, as the reader
    treats the references earlier builds wrote. A file is written only after the product's own
    reader has read the very text back. */
namespace DocumentWriter
{
/** The document as text. */
juce::String textOf (const juce::XmlElement& document, const juce::XmlElement::TextFormat& format = {});

/** The document as a host's state block (JUCE's binary wrapping, as AudioProcessor::copyXmlToBinary
    makes it). */
juce::MemoryBlock hostStateOf (const juce::XmlElement& document);

/** Replaces the target with the document (through SafeFileWriter; lineEndings as there). A text the
    reader would refuse is not written: the old file stays and the result says why. */
juce::Result replaceFile (const juce::File& target, const juce::XmlElement& document, const char* lineEndings = nullptr);
juce::Result replaceFile (const juce::File& target, const juce::String& documentText, const char* lineEndings = nullptr);

/** As replaceFile, but never replaces anything (SafeFileWriter::createNewFile). */
juce::Result createNewFile (const juce::File& target, const juce::String& documentText);
} // namespace DocumentWriter
