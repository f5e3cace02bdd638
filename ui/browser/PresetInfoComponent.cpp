/*
 * Lays out four caption and editor pairs for the selected preset's information and records which
 * editors the user changed. showPresetInfo fills the editors from the list's last selected record
 * and clears the flags. textEditorTextChanged sets a flag only while that record names an existing
 * absolute file. getEdits bundles the flags and texts for writing. The save button's alpha is the
 * visible signal: 0.5 when nothing is edited and 1 after an edit.
 */
#include "ui/browser/PresetInfoComponent.h"

#include "ui/browser/KivPresetListBox.h"
#include "ui/toolkit/TypedTextFilter.h"

PresetInfoComponent::PresetInfoComponent (KivPresetListBox& listBox, const juce::Font& font, float scale, juce::Button& save,
                                          juce::Component& browserComponent)
    : infoFont (font), infoScale (scale), list (listBox), saveButton (save), browser (browserComponent)
{
    // Forced plain, so captions and editors never take on the bold or italic of the font passed
    // in.
    infoFont.setStyleFlags (juce::Font::plain);

    const std::pair<juce::Label*, const char*> captions[] = {
        { &authorCaption, "Author:" }, { &soundbankCaption, "Soundbank:" }, { &tagsCaption, "Tags:" }, { &descriptionCaption, "Description:" }
    };
    for (auto [label, text] : captions)
    {
        label->setFont (infoFont);
        label->setText (text, juce::dontSendNotification);
        label->setJustificationType (juce::Justification::centredLeft);
    }

    for (auto* editor : { &authorEditor, &soundbankEditor, &tagsEditor, &descriptionEditor })
    {
        editor->setFont (infoFont);
        editor->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x66121212));
        editor->setJustification (juce::Justification::topLeft);
        editor->addListener (this);
        TypedTextFilter::attachTo (*editor);
        // Only the description keeps a border; it is also the only multi-line editor.
        if (editor != &descriptionEditor)
            editor->setBorder ({});
    }
    descriptionEditor.setMultiLine (true, true);

    for (auto* editor : { &authorEditor, &soundbankEditor, &tagsEditor, &descriptionEditor })
        addAndMakeVisible (editor);
    for (auto* label : { &authorCaption, &soundbankCaption, &tagsCaption, &descriptionCaption })
        addAndMakeVisible (label);

    // Replaces any handler the button had. A click that leaves it toggled on dims it back to 0.5.
    // The lambda captures this, so the destructor must clear it.
    saveButton.onClick = [this]
    {
        if (saveButton.getToggleState())
            saveButton.setAlpha (0.5f);
    };
}

PresetInfoComponent::~PresetInfoComponent()
{
    // Cleared first because the handler captures this and would otherwise outlive the component.
    saveButton.onClick = nullptr;
    for (auto* editor : { &authorEditor, &soundbankEditor, &tagsEditor, &descriptionEditor })
        editor->removeListener (this);
}

void PresetInfoComponent::setInfoScale (float scale, const juce::Font& font)
{
    infoScale = scale;
    infoFont = font;
    infoFont.setStyleFlags (juce::Font::plain);
    for (auto* label : { &authorCaption, &soundbankCaption, &tagsCaption, &descriptionCaption })
        label->setFont (infoFont);
    for (auto* editor : { &authorEditor, &soundbankEditor, &tagsEditor, &descriptionEditor })
    {
        editor->setFont (infoFont);
        // setFont only styles text typed later, so applyFontToAllText restyles what the editors
        // already hold.
        editor->applyFontToAllText (infoFont);
    }
    resized();
}

void PresetInfoComponent::resized()
{
    const auto s = infoScale;
    const auto w = getWidth();
    // Caption width, row height and gap scale with infoScale, but the one-or-two-column choice
    // compares the unscaled width. Example at s = 1 and width 400: lw 130, h 32, d 2, two columns,
    // ew = 400 / 2 - 130 = 70.
    const auto lw = (int) (130.0f * s), h = (int) (32.0f * s), d = (int) (2.0f * s);
    const auto k = w > 350 ? 2 : 1;
    const auto ew = (int) ((float) w / (float) k - (float) lw);

    if (k == 2)
    {
        // Start of the second column: 130 + 70 + 4 = 204 in the example, with its editors at 334.
        const auto x2 = lw + ew + (int) (4.0f * s);
        soundbankCaption.setBounds (0, 0, lw, h);
        soundbankEditor.setBounds (lw, 0, ew, h);
        authorCaption.setBounds (x2, 0, lw, h);
        authorEditor.setBounds (x2 + lw, 0, ew, h);
        tagsCaption.setBounds (0, h + d, lw, h);
        tagsEditor.setBounds (lw, h + d, ew, h);
        descriptionCaption.setBounds (x2, h + d, lw, h);
        descriptionEditor.setBounds (x2 + lw, h + d, ew, h);
        return;
    }

    const std::pair<juce::Label*, juce::TextEditor*> rows[] = {
        { &soundbankCaption, &soundbankEditor }, { &tagsCaption, &tagsEditor }, { &authorCaption, &authorEditor }, { &descriptionCaption, &descriptionEditor }
    };
    // Single column, for example width 300 at s = 1: ew = 170, and rows at y 0, 34, 68 and 102.
    for (int i = 0; i < 4; ++i)
    {
        rows[i].first->setBounds (0, i * (h + d), lw, h);
        rows[i].second->setBounds (lw, i * (h + d), ew, h);
    }
}

void PresetInfoComponent::textEditorTextChanged (juce::TextEditor& editor)
{
    const auto record = list.lastSelectedRecord();
    // Typing into the editors while no existing file is selected marks nothing as edited, and the
    // save button stays dim.
    if (record.path.isEmpty() || ! juce::File::isAbsolutePath (record.path) || ! juce::File (record.path).existsAsFile())
        return;

    if (&editor == &authorEditor)
        authorEdited = true;
    else if (&editor == &soundbankEditor)
        soundbankEdited = true;
    else if (&editor == &tagsEditor)
        tagsEdited = true;
    else if (&editor == &descriptionEditor)
        descriptionEdited = true;
    saveButton.setAlpha (1.0f);
}

void PresetInfoComponent::showPresetInfo()
{
    saveButton.setAlpha (0.5f);
    // Flags are reset before the texts are filled. setText with false sends no change message, so
    // this filling does not count as an edit.
    authorEdited = soundbankEdited = tagsEdited = descriptionEdited = false;

    const auto record = list.lastSelectedRecord();
    shownPresetPath = record.path;
    authorEditor.setText (record.author, false);
    soundbankEditor.setText (record.soundbank, false);
    // Tags are shown joined with single spaces, the form normaliseTags writes.
    tagsEditor.setText (record.tags.joinIntoString (" "), false);
    descriptionEditor.setText (record.description, false);
}

void PresetInfoComponent::clearInfo()
{
    for (auto* editor : { &authorEditor, &soundbankEditor, &tagsEditor, &descriptionEditor })
        editor->setText ({}, false);
    // Leaves shownPresetPath and the save button's alpha as they were.
    authorEdited = soundbankEdited = tagsEdited = descriptionEdited = false;
}

PresetFileOperations::InfoEdits PresetInfoComponent::getEdits() const
{
    PresetFileOperations::InfoEdits edits;
    edits.authorEdited = authorEdited;
    edits.soundbankEdited = soundbankEdited;
    edits.tagsEdited = tagsEdited;
    edits.descriptionEdited = descriptionEdited;
    // Every text is taken whatever its flag; the flags alone say which fields are written.
    edits.author = authorEditor.getText();
    edits.soundbank = soundbankEditor.getText();
    edits.tags = tagsEditor.getText();
    edits.description = descriptionEditor.getText();
    return edits;
}
