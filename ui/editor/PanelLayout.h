#pragma once

#include <utility>
#include <vector>

#include <juce_graphics/juce_graphics.h>

/** Every rectangle of the front panel for one panel size and keyboard arrangement, computed without
    touching a component. Keys are those of PanelControlSpec (parameter IDs or fixed names). */
class PanelLayout
{
public:
    static constexpr int designWidth = 1195;
    static constexpr int heightWithKeyboard = 650;
    static constexpr int heightWithoutKeyboard = 477;

    static PanelLayout compute (int width, int height, bool keyboardVisible);

    /** The rectangle placed under a key; empty when the arrangement places nothing there. */
    juce::Rectangle<int> operator[] (const juce::String& key) const;
    bool places (const juce::String& key) const;

    const std::vector<std::pair<juce::String, juce::Rectangle<int>>>& entries() const noexcept { return placed; }

    int width = 0;
    int height = 0;
    bool keyboardVisible = true;
    /** Vertical stretch of a window taller than the design height. */
    int dy = 0;
    /** Height of every fader. */
    int faderHeight = 0;
    /** Thumb travel of every fader, also its drag extent in pixels. */
    int travel = 0;

private:
    void place (const juce::String& key, juce::Rectangle<int> bounds);

    std::vector<std::pair<juce::String, juce::Rectangle<int>>> placed;
};
