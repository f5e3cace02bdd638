#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Flat drop-down selector of the panel: a plate, the selected item's text and a small triangle. */
class KivComboBox : public juce::ComboBox
{
public:
    KivComboBox();

    juce::Colour baseColour{ 0x00000000 };
    juce::Colour textColour{ 0x00000000 };

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivComboBox)
};
