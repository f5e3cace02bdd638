#pragma once

#include "ui/browser/FilterComponent.h"

/** The entries of one filter list, flowing left to right into rows. */
class KivFilterViewList : public juce::Component
{
public:
    KivFilterViewList (juce::ChangeListener* listener, float scale);
    ~KivFilterViewList() override;

    /** Replaces the entries; an entry whose value (exact, case counts) was selected stays so. */
    void setItems (const juce::StringArray& values, const juce::StringArray& texts);

    /** The values of the selected entries in entry order; lays the entries out again. */
    juce::StringArray getSelectedNames();

    void updateLayout();
    void resized() override;

    juce::ChangeListener* const changeListener;
    juce::OwnedArray<FilterComponent> entries;
    float scale;
    int maxWidth = 100;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivFilterViewList)
};
