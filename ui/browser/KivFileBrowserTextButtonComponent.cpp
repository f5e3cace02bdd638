/*
 * A flat text button drawn with a fixed light and dark palette. With flashOnClick set, a click
 * turns the toggle state on, and a 200 ms timer turns it off again, so paintButton shows the
 * pressed look only briefly.
 */
#include "ui/browser/KivFileBrowserTextButtonComponent.h"

#include "ui/toolkit/KivFonts.h"

KivFileBrowserTextButtonComponent::KivFileBrowserTextButtonComponent() : juce::Button ("no name") {}

void KivFileBrowserTextButtonComponent::clicked()
{
    if (! flashOnClick)
        return;
    setToggleState (true, juce::dontSendNotification);
    startTimer (200);
}

void KivFileBrowserTextButtonComponent::timerCallback()
{
    stopTimer();
    setToggleState (false, juce::dontSendNotification);
    repaint();
}

void KivFileBrowserTextButtonComponent::paintButton (juce::Graphics& g, bool, bool down)
{
    const juce::Colour light (0xffaaaaaa), dark (0xff121212);
    const auto pressed = down || getToggleState();
    auto background = pressed ? light : light.interpolatedWith (dark, 0.8f);
    auto caption = pressed ? dark : light;
    if (! isEnabled())
        caption = juce::Colour (0xff777777);

    g.setColour (background);
    // Starting at 1,1 leaves a one-pixel unpainted line along the top and left edges.
    g.fillRect (1, 1, getWidth() - 1, getHeight() - 1);

    g.setColour (caption);
    g.setFont (makeFont (scale * 19.0f, false, defaultTypefaceName));
    g.drawText (text, 4, 0, getWidth() - 8, getHeight(), juce::Justification::centred, true);
}
