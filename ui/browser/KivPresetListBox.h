#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/browser/PresetBrowserModel.h"

/** The table of presets: star, name, tags and sound bank, sortable by column; a star click marks a
    favourite and writes the favourites file at once. Records and scans live in the model. */
class KivPresetListBox : public juce::Component, public juce::TableListBoxModel, public juce::ChangeBroadcaster
{
public:
    KivPresetListBox (const juce::String& presetsFolder, float scale);
    ~KivPresetListBox() override;

    void resized() override;

    int getNumRows() override;
    void paintRowBackground (juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool selected) override;
    void cellClicked (int row, int columnId, const juce::MouseEvent& event) override;
    void cellDoubleClicked (int row, int columnId, const juce::MouseEvent& event) override;
    void sortOrderChanged (int columnId, bool forwards) override;
    void selectedRowsChanged (int lastRowSelected) override;

    void setupColumns();
    void setListScale (float scale);

    /** Starts a scan; the table shows no rows until its records arrive. */
    void loadList();

    /** Rebuilds the shown rows from all records with the model's filter and the given search. */
    void filterRecords (const juce::String& searchText);

    /** The record of the last selected row; an empty one when none. */
    PresetMetadata lastSelectedRecord() const;

    PresetBrowserModel model;
    juce::TableListBox table;
    juce::Font listFont;
    float listScale;
    bool closeAfterLoad = false;

    /** Tells the user why a star click changed nothing. */
    std::function<void (const juce::String& message)> onProblem;
    bool recordsReady = false;

private:
    std::unique_ptr<juce::Drawable> favouriteStar, plainStar;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivPresetListBox)
};
