#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KivCore;

/** The preset name field between the preset arrows: shows the program name. This one has no menu
    yet; the browser brings the full field with its main menu under the same name and constructor. */
class PresetChooser : public juce::Component
{
public:
    PresetChooser (KivCore& core, juce::Component* panel, juce::Component* editor);
    ~PresetChooser() override;

    void setPresetName (const juce::String& name);
    const juce::String& getPresetName() const noexcept { return presetName; }

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    juce::Colour textColour{ 0xff969696 };

private:
    KivCore& core;
    juce::Component* panel;
    juce::Component* editor;
    juce::String presetName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetChooser)
};
