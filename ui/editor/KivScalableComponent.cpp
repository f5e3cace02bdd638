#include "ui/editor/KivScalableComponent.h"

#include "processor/KivCore.h"
#include "ui/toolkit/KivFonts.h"
#include "ui/toolkit/KivMomentaryPress.h"

KivScalableComponent::KivScalableComponent (KivCore& processorToUse, juce::Component* editor)
    : tuningStatusLabel ({}, {}),
      processor (processorToUse)
{
    display = std::make_unique<KivDisplay> (processor);
    addAndMakeVisible (*display);
    keyboardVisible = true;
    initialize (editor);
}

KivScalableComponent::~KivScalableComponent()
{
    // No status tick may run on a half-destroyed panel.
    stopTimer();
    // A control still held when the editor closes ends its change gesture while its binding exists.
    KivMomentaryPress::releaseAllHeld (*this);
}

void KivScalableComponent::initialize (juce::Component*)
{
    startTimer (40);
}

void KivScalableComponent::setKeyboardVisible (bool shouldBeVisible)
{
    keyboardVisible = shouldBeVisible;
}

int KivScalableComponent::getEffectLockButtonY() const noexcept
{
    // Top of the effect knobs plus 5, with the panel at its design height in either arrangement.
    return 438;
}

void KivScalableComponent::paint (juce::Graphics& g)
{
    if (backgroundGradient.getNumColours() > 0)
        g.setGradientFill (backgroundGradient);
    else
        g.setColour (backgroundColour);
    g.fillAll();

    auto title = makeFont (35.0f, true, titleTypefaceName);
    title.setHorizontalScale (1.3f);
    g.setFont (title);
    g.setColour (juce::Colour (0xffaaaaaa));
    g.drawText ("Kiv-Lumora", titleBox().toFloat(), juce::Justification::topLeft, true);

    g.setColour (backgroundColour);
    for (float y = 4.0f; y < 40.0f; y = y + 1.6f + 0.0075f * y * y)
        g.fillRect (0.0f, y, 380.0f, y * 0.1f);
}

void KivScalableComponent::paintOverChildren (juce::Graphics&) {}

void KivScalableComponent::focusOfChildComponentChanged (FocusChangeType cause)
{
    if (cause == focusChangedDirectly)
        processor.sendToDir60();
}

void KivScalableComponent::resized()
{
    if (keyboardVisible)
        display->setBounds (21, 229, 192, 80);
    else
        display->setBounds (16, 415, 200, 22);
    repaint();
}

void KivScalableComponent::buttonClicked (juce::Button*) {}

void KivScalableComponent::timerCallback()
{
    ++tickCounter;
}
