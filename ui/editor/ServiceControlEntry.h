#pragma once

#include <array>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "engine/VoiceTuning.h"
#include "ui/toolkit/KivKnobComponent.h"
#include "ui/toolkit/KivShowOnDisplayCallback.h"

/** One row of the voice calibration dialog: the six knobs of one calibration set (cutoff, detune,
    attack, decay, release, pan), lit while a voice using the set plays. Each knob writes its value
    and the derived values together through the set's setters. */
class ServiceControlEntry : public juce::Component,
                            public KivShowOnDisplayCallback
{
public:
    static constexpr int numKnobs = VoiceTuning::numFields;
    static constexpr juce::uint32 highlightColour = 0xff323232;
    static constexpr juce::uint32 plainColour = 0xff212121;

    /** "1 / 7" for row 1: the two voices that share the set. */
    static juce::String labelFor (int rowNumber);
    static const std::array<const char*, numKnobs>& captions() noexcept;

    ServiceControlEntry (int rowNumber, VoiceTuning& tuning);
    ~ServiceControlEntry() override;

    /** Knobs follow the set without writing it back; the highlight follows its playing flag. */
    void refreshFromVoiceTuning();

    /** The calibration knobs never change the parameter readout. */
    void showOnDisplay (juce::Slider*) override {}

    int getRowNumber() const noexcept { return rowNumber; }
    bool isHighlighted() const noexcept { return highlighted; }
    KivKnobComponent& getKnob (int index) noexcept { return *knobs[(size_t) index]; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    const int rowNumber;
    std::array<std::unique_ptr<KivKnobComponent>, numKnobs> knobs;
    VoiceTuning* tuning;
    juce::Colour captionColour{ 0xffbbaaaa };
    bool highlighted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ServiceControlEntry)
};
