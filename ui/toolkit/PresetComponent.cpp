/*
 * Builds the preset strip: two square arrow buttons at the ends and the name chooser between them.
 * The arrows are bound to the "presetdown" and "presetup" parameters of the processor's tree
 * through ButtonAttachments. Those attachments must be created after the buttons are set up and
 * destroyed before the buttons are.
 */
#include "ui/toolkit/PresetComponent.h"

#include "processor/KivCore.h"
#include "processor/ParameterIds.h"
#include "ui/toolkit/KivMomentaryPress.h"

PresetComponent::PresetComponent (KivCore& processorToUse, juce::Component* panel, juce::Component* editor)
    : processor (&processorToUse)
{
    downButton.setupArrow (true);
    upButton.setupArrow (false);
    for (auto* arrow : { &downButton, &upButton })
    {
        // Both arrows start off without notifying anyone; the attachments made below then take
        // their state from the parameters.
        arrow->setToggleState (false, juce::dontSendNotification);
        addAndMakeVisible (*arrow);
    }

    nameField = std::make_unique<PresetChooser> (processorToUse, panel, editor);
    addAndMakeVisible (*nameField);

    auto& tree = *processor->getParams().treeStateNoHost;
    downAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (tree, ParameterIds::presetdown, downButton);
    upAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (tree, ParameterIds::presetup, upButton);
}

PresetComponent::~PresetComponent()
{
    // An arrow still held when the box goes away would leave its parameter at 1.
    KivMomentaryPress::releaseAllHeld (*this);
    // The members are destroyed in reverse order, which would remove the buttons before the
    // attachments. Resetting the attachments here first means they never outlive the buttons they
    // watch.
    downAttachment.reset();
    upAttachment.reset();
}

juce::Colour PresetComponent::getPlateColour() const
{
    // The plate colour lies 80 % of the way from the arrows' off colour to their on colour.
    return upButton.offColour.interpolatedWith (upButton.onColour, 0.8f);
}

void PresetComponent::paint (juce::Graphics& g)
{
    g.setColour (getPlateColour());
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 2.0f);
}

void PresetComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    downButton.setBounds (0, 0, h, h);
    upButton.setBounds (w - h, 0, h, h);
    // The field overlaps each arrow by one pixel; for example, w = 200 and h = 20 place it at 19
    // with a width of 162.
    nameField->setBounds (h - 1, 0, w - 2 * h + 2, h);
}
