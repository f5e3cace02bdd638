#pragma once

#include <juce_core/juce_core.h>

/** Reads a preset file for the browser, refusing files too large or too deeply nested to be a
    program document before anything parses them. */
namespace PresetFileReader
{
/** Largest preset file read, in bytes. */
constexpr juce::int64 maxBytes = 4 * 1024 * 1024;

/** Deepest element nesting a program document may have. */
constexpr int maxDepth = 32;

struct Result
{
    juce::String text;
    juce::String error; // empty when the text was read
};

/** The file's whole text, or an error message: missing, a folder, unreadable, too large or too deep. */
Result read (const juce::File& file);

/** The same checks for text from elsewhere (a stream). */
juce::String checkText (const juce::String& text);

/** The root element of a preset file that passed the checks and parses; null otherwise. */
std::unique_ptr<juce::XmlElement> parse (const juce::File& file);
} // namespace PresetFileReader
