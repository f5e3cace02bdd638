#pragma once

#include "ui/toolkit/KivLookAndFeelBase.h"

/** The preset browser's look-and-feel: bold popup menus and its own table header columns. */
class KivBrowserLookAndFeel : public KivLookAndFeelBase
{
public:
    juce::Font getPopupMenuFont() override;

    void drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent& header, const juce::String& columnName,
                                int columnId, int width, int height, bool isMouseOver, bool isMouseDown,
                                int columnFlags) override;

    /** Where the column name goes in a column of that size; the sort arrow takes the strip on its right. */
    static juce::Rectangle<int> textAreaForColumn (int width, int height);
};
