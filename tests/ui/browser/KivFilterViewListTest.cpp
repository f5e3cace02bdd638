/*
 * Checks the list inside KivFilterView: how setItems shortens long texts and keeps selections
 * across refills, and how it places entries in rows within maxWidth.
 */
#include <gtest/gtest.h>

#include "ui/browser/KivFilterView.h"

namespace
{
struct CountingListener : public juce::ChangeListener
{
    // The view needs a listener; neither test reads the count.
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
    int changes = 0;
};
} // namespace

TEST (KivFilterViewList, LongTextsAreShortenedAndSelectionsSurviveByExactValue)
{
    CountingListener listener;
    KivFilterView view (&listener, 1.0f);
    view.setSize (300, 200);
    auto& list = view.getList();

    list.setItems ({ "Pad", "abcdefghijklmnopqrstuvwxyz1234", "Lead" }, { "Pad", "abcdefghijklmnopqrstuvwxyz1234", "Lead" });
    // The 30-character text is shown as "..." plus its last 28 characters, while the value keeps
    // the whole string.
    EXPECT_EQ (list.entries[1]->text, "...cdefghijklmnopqrstuvwxyz1234");
    EXPECT_EQ (list.entries[1]->value, "abcdefghijklmnopqrstuvwxyz1234");

    list.entries[0]->selected = true;
    list.entries[2]->selected = true;
    // Selections follow the exact, case-sensitive value: "Pad" stays selected at its new index 1,
    // the new "pad" is not selected, and "Lead", now gone, loses its selection.
    list.setItems ({ "pad", "Pad", "Keys" }, { "pad", "Pad", "Keys" });
    EXPECT_FALSE (list.entries[0]->selected);
    EXPECT_TRUE (list.entries[1]->selected);
    EXPECT_FALSE (list.entries[2]->selected);
    EXPECT_EQ (list.getSelectedNames(), juce::StringArray ("Pad"));

    list.setItems ({}, {});
    EXPECT_TRUE (list.entries.isEmpty());
}

TEST (KivFilterViewList, EntriesFlowIntoRowsAndAWideFirstEntryStartsTheSecondRow)
{
    CountingListener listener;
    KivFilterView view (&listener, 1.0f);
    auto& list = view.getList();
    list.maxWidth = 200;
    list.setItems ({ "A very wide entry indeed", "B", "C" }, { "A very wide entry indeed", "B", "C" });

    // Each row moves down by 34; the wide entry plus 20 exceeds maxWidth 200, so the expectations
    // put it at y 34 rather than 0, and "B" and "C" side by side at y 68, two apart.
    const auto step = 2 + 32;
    ASSERT_GT (list.entries[0]->getWidth() + 20, 200);
    EXPECT_EQ (list.entries[0]->getPosition(), juce::Point<int> (0, step));
    EXPECT_EQ (list.entries[1]->getY(), 2 * step);
    EXPECT_EQ (list.entries[2]->getY(), 2 * step);
    EXPECT_EQ (list.entries[2]->getX(), list.entries[1]->getRight() + 2);
    EXPECT_EQ (list.getHeight(), 3 * step);
}
