#include "ui/browser/PresetFileReader.h"

namespace
{
/** Element nesting of an XML text, counted without parsing; comments, processing instructions,
    declarations and self-closing tags do not nest. */
int nestingDepth (const juce::String& text)
{
    int depth = 0, deepest = 0;
    auto p = text.getCharPointer();

    while (! p.isEmpty())
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }

        ++p;
        const auto first = *p;
        if (first == '/')
        {
            depth = std::max (0, depth - 1);
            continue;
        }
        if (first == '!' || first == '?')
            continue;

        juce::juce_wchar previous = 0;
        while (! p.isEmpty() && *p != '>')
            previous = p.getAndAdvance();

        if (previous != '/')
            deepest = std::max (deepest, ++depth);
    }
    return deepest;
}
} // namespace

juce::String PresetFileReader::checkText (const juce::String& text)
{
    if ((juce::int64) text.getNumBytesAsUTF8() > maxBytes)
        return "The preset file is too large.";
    if (nestingDepth (text) > maxDepth)
        return "The preset file is nested too deeply.";
    return {};
}

PresetFileReader::Result PresetFileReader::read (const juce::File& file)
{
    if (! file.existsAsFile())
        return { {}, "The preset file does not exist." };
    if (file.getSize() > maxBytes)
        return { {}, "The preset file is too large." };

    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        return { {}, "The preset file cannot be read." };

    // The size may have grown since it was checked: never read beyond the limit.
    juce::MemoryBlock block;
    stream.readIntoMemoryBlock (block, (juce::pointer_sized_int) maxBytes + 1);
    if ((juce::int64) block.getSize() > maxBytes)
        return { {}, "The preset file is too large." };

    auto text = block.toString();
    if (auto error = checkText (text); error.isNotEmpty())
        return { {}, error };
    return { text, {} };
}

std::unique_ptr<juce::XmlElement> PresetFileReader::parse (const juce::File& file)
{
    const auto result = read (file);
    if (result.error.isNotEmpty())
        return {};
    return juce::parseXML (result.text);
}
