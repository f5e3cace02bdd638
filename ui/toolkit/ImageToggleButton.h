#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Square panel switch: a red lamp above a coloured key, lit while the switch is on. */
class ImageToggleButton : public juce::Button, public juce::Timer
{
public:
    ImageToggleButton();
    ~ImageToggleButton() override = default;

    /** Texture laid over the key face at low opacity. */
    void setTexture (const juce::Image& image);

    /** Key colour: 1 yellow, 2 orange, anything else grey. */
    void setColourVariant (int variant);
    int getColourVariant() const noexcept { return colourVariant; }

    static juce::Colour keyColourFor (int variant) noexcept;

    using juce::Button::clicked;
    void clicked() override { juce::Button::clicked(); }
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    void timerCallback() override {}

private:
    juce::Image texture;
    int colourVariant = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageToggleButton)
};
