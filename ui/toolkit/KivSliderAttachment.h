#pragma once

#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>

#include "ui/toolkit/KivDisplayParemterChangedCallback.h"
#include "ui/toolkit/KivShowOnDisplayCallback.h"

/** Binds a display-aware slider to a parameter of a tree and reports hovering and value changes to
    the readout. The parameter ID is held by reference: pass one of the ParameterIds constants. */
class KivSliderAttachment : public juce::Slider::Listener,
                            public KivShowOnDisplayCallback
{
public:
    KivSliderAttachment (KivDisplayParemterChangedCallback* display,
                         juce::AudioProcessorValueTreeState& tree,
                         const juce::String& parameterId,
                         juce::Slider& slider);
    ~KivSliderAttachment() override;

    void sliderValueChanged (juce::Slider*) override;
    void showOnDisplay (juce::Slider*) override;

private:
    const juce::String& parameterId;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> binding;
    KivDisplayParemterChangedCallback* display;
    juce::Slider* slider;

    JUCE_DECLARE_NON_COPYABLE (KivSliderAttachment)
};
