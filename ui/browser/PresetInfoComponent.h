#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/browser/PresetFileOperations.h"

class KivPresetListBox;

/** Author, sound bank, tags and description of the selected preset, editable; remembers which
    fields the user changed so that only those are written. */
class PresetInfoComponent : public juce::Component, private juce::TextEditor::Listener
{
public:
    PresetInfoComponent (KivPresetListBox& list, const juce::Font& font, float scale, juce::Button& saveButton, juce::Component& browser);
    ~PresetInfoComponent() override;

    void resized() override;

    /** Shows the information of the list's last selected row and clears the edited flags. */
    void showPresetInfo();

    /** Empties the fields and the flags (a new scan). */
    void clearInfo();

    void setInfoScale (float scale, const juce::Font& font);

    /** The edited fields, ready to be written. */
    PresetFileOperations::InfoEdits getEdits() const;

    juce::Label authorCaption, soundbankCaption, tagsCaption, descriptionCaption;
    juce::TextEditor authorEditor, soundbankEditor, tagsEditor, descriptionEditor;
    juce::String shownPresetPath;
    juce::Font infoFont;
    float infoScale;
    bool authorEdited = false, soundbankEdited = false, tagsEdited = false, descriptionEdited = false;

private:
    void textEditorTextChanged (juce::TextEditor& editor) override;

    KivPresetListBox& list;
    juce::Button& saveButton;
    juce::Component& browser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetInfoComponent)
};
