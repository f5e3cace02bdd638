#pragma once

#include <memory>

#include <juce_core/juce_core.h>

/** The browser's preset reads, all through the project's strict program-document reader: files
    too large, too deeply nested or not a program document are refused before JUCE parses anything. */
namespace PresetFileReader
{
struct Result
{
    juce::String text;                          // the document's text when it was accepted
    std::unique_ptr<juce::XmlElement> document; // its tree
    juce::String error;                         // why it was refused; empty when accepted

    bool ok() const noexcept { return document != nullptr; }
};

/** A preset file: refused when missing, unreadable, too large or no valid program document. */
Result read (const juce::File& file);

/** A preset from a stream (a dialog result that is no local file), read no further than the cap. */
Result read (juce::InputStream& stream);

/** The root element of an accepted preset file; null otherwise. */
std::unique_ptr<juce::XmlElement> parse (const juce::File& file);
} // namespace PresetFileReader
