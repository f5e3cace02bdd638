/*
 * Fills the shared colour table at construction and overrides a few LookAndFeel_V4 hooks. The
 * caret is light grey, popup backgrounds are filled flat from the popup colour, the popup font is
 * fixed at 15 pixels, and combo-box popups open under their box. Rotary sliders are still drawn by
 * LookAndFeel_V4 unchanged.
 */
#include "ui/toolkit/KivLookAndFeelBase.h"

KivLookAndFeelBase::KivLookAndFeelBase()
{
    setupColours();
}

void KivLookAndFeelBase::setupColours()
{
    setColour (juce::TableHeaderComponent::highlightColourId, juce::Colour (0xff262323));
    setColour (juce::TableHeaderComponent::textColourId, juce::Colour (0xffaaaaaa));
    // An alpha of zero makes these outlines invisible, and the zero-alpha list background lets
    // whatever lies behind the list show through.
    setColour (juce::TableHeaderComponent::outlineColourId, juce::Colour (0x00aaaaaa));
    setColour (juce::ListBox::outlineColourId, juce::Colour (0x00aaaaaa));
    setColour (juce::ListBox::backgroundColourId, juce::Colour (0x00ff1212));
    setColour (juce::ListBox::textColourId, juce::Colour (0xffaaaaaa));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff465e6d));
    setColour (juce::PopupMenu::textColourId, juce::Colour (0xffd5dada));
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff454545));
    setColour (juce::ScrollBar::backgroundColourId, juce::Colour (0xff434343));
    setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xff242424));
    setColour (juce::ScrollBar::trackColourId, juce::Colour (0xff121212));
}

juce::CaretComponent* KivLookAndFeelBase::createCaretComponent (juce::Component* keyFocusOwner)
{
    // The text editor that asks for the caret takes ownership of the returned component.
    auto* caret = new juce::CaretComponent (keyFocusOwner);
    caret->setColour (juce::CaretComponent::caretColourId, juce::Colour (0xffaaaaaa));
    return caret;
}

void KivLookAndFeelBase::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    // The width and height go unused because fillAll covers the whole clip region.
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
}

juce::Font KivLookAndFeelBase::getPopupMenuFont()
{
    juce::Font font (14.0f);
    // The height set here replaces the 14 given to the constructor, so popup text is 15 pixels
    // high.
    font.setHeight (15.0f);
    return font;
}

juce::PopupMenu::Options KivLookAndFeelBase::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    // The menu is at least as wide as the box, has one column, highlights the current choice, and
    // uses the label's height for its rows so they match the box.
    return juce::PopupMenu::Options()
        .withTargetComponent (&box)
        .withInitiallySelectedItem (box.getSelectedId())
        .withMinimumWidth (box.getWidth())
        .withMaximumNumColumns (1)
        .withStandardItemHeight (label.getHeight());
}

void KivLookAndFeelBase::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    juce::LookAndFeel_V4::drawRotarySlider (g, x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle, slider);
}
