#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** What a text field takes when text is typed or pasted into it: only characters an XML document
    can hold, so a name or an information field can never make a preset the plug-in refuses; the
    others (most control characters, U+FFFE, U+FFFF) are dropped. A multi-line field keeps tabs and
    line breaks (a carriage return, alone or before a line feed, becomes one line feed); a
    single-line field gets a space for each, as JUCE itself gives it for a pasted line break. */
class TypedTextFilter : public juce::TextEditor::InputFilter
{
public:
    juce::String filterNewText (juce::TextEditor& editor, const juce::String& newInput) override;

    /** Gives the field a filter of its own. */
    static void attachTo (juce::TextEditor& editor);

private:
    static juce::String filter (const juce::String& text, bool multiLine);
};
