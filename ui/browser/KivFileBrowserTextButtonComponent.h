#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The browser's flat text button: a click shows the pressed look for 200 ms. */
class KivFileBrowserTextButtonComponent : public juce::Button, private juce::Timer
{
public:
    KivFileBrowserTextButtonComponent();

    bool flashOnClick = false;
    juce::String text;
    float scale = 1.0f;

    using juce::Button::clicked;
    void clicked() override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivFileBrowserTextButtonComponent)
};
