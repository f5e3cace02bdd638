#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** One entry of a sound-bank or tag filter list: a chip that a click selects or releases. */
class FilterComponent : public juce::Component, public juce::ChangeBroadcaster
{
public:
    FilterComponent (juce::String value, juce::String text, float scale);

    /** Texts longer than this are shown as "..." and their last characters. */
    static constexpr int longestText = 28;

    const juce::String value;
    juce::String text;
    bool selected = false;
    juce::Font font;

    void setScale (float scale);

    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterComponent)
};
