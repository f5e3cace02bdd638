/*
 * Paints the combo box: a rounded plate tinted 20% toward the text colour, the selected item's
 * text and a downward triangle near the right edge.
 */
#include "ui/toolkit/KivComboBox.h"

#include "ui/toolkit/KivFonts.h"

KivComboBox::KivComboBox() : juce::ComboBox (juce::String()) {}

void KivComboBox::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();

    g.setColour (baseColour.interpolatedWith (textColour, 0.2f));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 2.0f);

    g.setColour (textColour);
    if (getSelectedId() != 0)
    {
        g.setFont (makeFont (13.0f, false, defaultTypefaceName));
        // The text box starts 4 px in and stops two thirds of the height short of the right edge,
        // which leaves room for the arrow; with no item selected (id 0) no text is drawn.
        g.drawText (getText(), juce::Rectangle<int> (4, 0, w - (int) ((float) h * 2.0f / 3.0f), h), juce::Justification::centred, false);
    }

    const auto fw = (float) w;
    const auto fh = (float) h;
    juce::Path arrow;
    arrow.addTriangle (fw - fh / 2.0f, fh / 3.0f, fw - fh / 6.0f, fh / 3.0f, fw - fh / 3.0f, 2.0f * fh / 3.0f);
    g.fillPath (arrow);
}
