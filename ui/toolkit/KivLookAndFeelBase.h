#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/toolkit/IKivLookAndFeel.h"

/** What the editor's and the browser's look-and-feels share: flat popups, no button backgrounds,
    no text-editor outline, and the base colour table. Never used alone. */
class KivLookAndFeelBase : public juce::LookAndFeel_V4,
                           public IKivLookAndFeel
{
public:
    KivLookAndFeelBase();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override {}

    void drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) override {}
    juce::CaretComponent* createCaretComponent (juce::Component* keyFocusOwner) override;

    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    juce::Font getPopupMenuFont() override;

    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label) override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    juce::Colour getLightColour() override { return juce::Colour (0xffaaaaaa); }
    juce::Colour getDarkColour() override { return juce::Colour (0xff424141); }

private:
    void setupColours();
};
