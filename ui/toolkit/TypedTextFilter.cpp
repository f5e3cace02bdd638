/*
 * Cleans text typed or pasted into a TextEditor. filterNewText passes the editor's multi-line
 * setting to the static filter, which copies only the allowed characters, so the UTF-8 result is
 * never longer than the input.
 */
#include "ui/toolkit/TypedTextFilter.h"

#include "state/Utf8Text.h"

juce::String TypedTextFilter::filterNewText (juce::TextEditor& editor, const juce::String& newInput)
{
    return filter (newInput, editor.isMultiLine());
}

juce::String TypedTextFilter::filter (const juce::String& text, bool multiLine)
{
    juce::String result;
    result.preallocateBytes (text.getNumBytesAsUTF8());

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        auto c = p.getAndAdvance();
        if (c == '\r')
        {
            // A carriage return followed by a line feed is read as one break.
            if (*p == '\n')
                ++p;
            c = '\n';
        }

        if (c == '\n' || c == '\t')
            result += multiLine ? c : (juce::juce_wchar) ' ';
        else if (Utf8Text::isXmlCharacter (c))
            result += c;
    }
    return result;
}

// Passing true hands ownership of the new filter to the editor.
void TypedTextFilter::attachTo (juce::TextEditor& editor) { editor.setInputFilter (new TypedTextFilter(), true); }
