/*
 * Keeps one list's filter entries and flows them into rows. setItems and getSelectedNames both end
 * in updateLayout, which places the entries left to right, wraps within maxWidth, and attaches
 * each entry as a child and to the change listener.
 */
#include "ui/browser/KivFilterViewList.h"

#include <map>

KivFilterViewList::KivFilterViewList (juce::ChangeListener* listener, float s) : changeListener (listener), scale (s) {}

KivFilterViewList::~KivFilterViewList()
{
    for (auto* entry : entries)
        entry->removeChangeListener (changeListener);
    while (! entries.isEmpty())
        entries.removeLast();
}

void KivFilterViewList::setItems (const juce::StringArray& values, const juce::StringArray& texts)
{
    std::map<juce::String, bool> wasSelected;
    for (auto* entry : entries)
    {
        wasSelected[entry->value] = entry->selected;
        entry->removeChangeListener (changeListener);
        removeChildComponent (entry);
    }
    while (! entries.isEmpty())
        entries.removeLast();

    for (int i = 0; i < values.size(); ++i)
    {
        // A texts array shorter than values gives empty texts, since StringArray's operator[]
        // returns an empty string out of range.
        auto* entry = entries.add (new FilterComponent (values[i], texts[i], scale));
        if (const auto found = wasSelected.find (values[i]); found != wasSelected.end())
            entry->selected = found->second;
    }
    // Called for the layout it ends with, which adds the new entries as children.
    getSelectedNames();
}

juce::StringArray KivFilterViewList::getSelectedNames()
{
    juce::StringArray names;
    for (auto* entry : entries)
    {
        if (entry->selected)
            names.add (entry->value);
        // Detached here because updateLayout attaches each entry again, so each entry keeps a
        // single registration.
        entry->removeChangeListener (changeListener);
        removeChildComponent (entry);
    }
    updateLayout();
    return names;
}

void KivFilterViewList::updateLayout()
{
    // At scale 0.68: gap is max(1, 1) = 1 and step is (int) (1 + 21.76) = 22.
    const auto gap = std::max (1, (int) (2.0f * scale));
    const auto step = (int) ((float) gap + 32.0f * scale);
    int x = 0, y = 0;

    for (auto* entry : entries)
    {
        const auto w = entry->getWidth(), h = entry->getHeight();
        // Keeps 20*scale free on the right, the thickness KivFilterView gives its scroll bar.
        if ((float) maxWidth < 20.0f * scale + (float) (x + w))
        {
            x = 0;
            y += step;
        }
        entry->setBounds (x, y, w, h);
        entry->addChangeListener (changeListener);
        addAndMakeVisible (entry);
        x += gap + w;
    }
    setSize (maxWidth, y + step);
}

void KivFilterViewList::resized() { updateLayout(); }
