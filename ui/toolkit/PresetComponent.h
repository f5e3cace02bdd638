#pragma once

#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>

#include "ui/browser/PresetChooser.h"
#include "ui/toolkit/KivArrowButton.h"

class KivCore;

/** The preset box: left and right arrows that step the preset while pressed (bound to "presetdown"
    and "presetup" in the host-less tree) and the preset name field between them. */
class PresetComponent : public juce::Component
{
public:
    PresetComponent (KivCore& processor, juce::Component* panel, juce::Component* editor);
    ~PresetComponent() override;

    PresetChooser& getNameField() noexcept { return *nameField; }
    KivArrowButton& getDownButton() noexcept { return downButton; }
    KivArrowButton& getUpButton() noexcept { return upButton; }

    juce::Colour getPlateColour() const;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    KivCore* processor;
    std::unique_ptr<PresetChooser> nameField;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> downAttachment, upAttachment;
    KivArrowButton downButton, upButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetComponent)
};
