/*
 * Paints the preset browser's table header columns and bolds its popup menus on top of the shared
 * look-and-feel base. Each column is filled with the header's background colour. A sorted column
 * gets a triangle in a strip cut from the right of its text area, and the name is fitted into what
 * is left.
 */
#include "ui/toolkit/KivBrowserLookAndFeel.h"

#include "ui/toolkit/KivFonts.h"

juce::Font KivBrowserLookAndFeel::getPopupMenuFont()
{
    return KivLookAndFeelBase::getPopupMenuFont().boldened();
}

juce::Rectangle<int> KivBrowserLookAndFeel::textAreaForColumn (int width, int height)
{
    // Insets 20 px on each side; a column 30 px wide gets width 0 rather than -10.
    return { 20, 0, juce::jmax (0, width - 40), height };
}

void KivBrowserLookAndFeel::drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent& header,
                                                   const juce::String& columnName, int, int width, int height,
                                                   bool, bool, int columnFlags)
{
    g.setColour (header.findColour (juce::TableHeaderComponent::backgroundColourId));
    g.fillRect (0, 0, width, height);

    auto area = textAreaForColumn (width, height);
    const auto textColour = header.findColour (juce::TableHeaderComponent::textColourId);
    g.setColour (textColour);

    const bool forwards = (columnFlags & juce::TableHeaderComponent::sortedForwards) != 0;
    const bool backwards = (columnFlags & juce::TableHeaderComponent::sortedBackwards) != 0;
    if (forwards || backwards)
    {
        // The strip is half the height wide, capped at the text width, then shrunk by 2 px; with
        // height 24 it takes 12 px before the inset.
        const auto strip = area.removeFromRight (juce::jmin (area.getWidth(), height / 2)).reduced (2).toFloat();
        juce::Path arrow;
        // A unit triangle whose apex lies above the base when sorted forwards and below it when
        // sorted backwards; scaling it to fit the strip keeps its proportions.
        arrow.addTriangle (0.0f, 0.0f, 0.5f, forwards ? -0.8f : 0.8f, 1.0f, 0.0f);
        if (! strip.isEmpty())
            g.fillPath (arrow, arrow.getTransformToScaleToFit (strip, true));
    }

    g.setColour (textColour);
    g.setFont (makeFont ((float) height * 0.46f, false, defaultTypefaceName));
    g.drawFittedText (columnName, area, juce::Justification::centredLeft, 1);
}
