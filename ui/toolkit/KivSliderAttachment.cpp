/*
 * Ties a slider to a tree parameter through JUCE's SliderAttachment and routes two events to the
 * display. Each value change becomes updateParameter, and hovering over a display-aware slider
 * becomes showParameter. The destructor undoes the setup in reverse order.
 */
#include "ui/toolkit/KivSliderAttachment.h"

#include "ui/toolkit/KivSetOnDisplay.h"

KivSliderAttachment::KivSliderAttachment (KivDisplayParemterChangedCallback* displayToUse,
                                          juce::AudioProcessorValueTreeState& tree,
                                          const juce::String& parameterIdToUse,
                                          juce::Slider& sliderToUse)
    : parameterId (parameterIdToUse),
      display (displayToUse),
      slider (&sliderToUse)
{
    binding = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, parameterId, *slider);

    // A slider that does not implement KivSetOnDisplay still reports value changes but never
    // reports hovering.
    if (auto* displayAware = dynamic_cast<KivSetOnDisplay*> (slider))
        displayAware->setShowOnDisplayCallback (this);

    // Listening only after the binding exists keeps its initial update off the display.
    slider->addListener (this);
}

KivSliderAttachment::~KivSliderAttachment()
{
    slider->removeListener (this);

    // The control must not call back into a destroyed attachment.
    if (auto* displayAware = dynamic_cast<KivSetOnDisplay*> (slider))
        displayAware->setShowOnDisplayCallback (nullptr);

    binding.reset();
}

void KivSliderAttachment::sliderValueChanged (juce::Slider*)
{
    // With a null display both callbacks do nothing; the value is read from the slider and
    // narrowed to float.
    if (display != nullptr)
        display->updateParameter (parameterId, (float) slider->getValue());
}

void KivSliderAttachment::showOnDisplay (juce::Slider*)
{
    if (display != nullptr)
        display->showParameter (parameterId, (float) slider->getValue());
}
