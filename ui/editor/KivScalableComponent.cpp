#include "ui/editor/KivScalableComponent.h"

#include "processor/KivCore.h"
#include "ui/editor/PanelArtwork.h"
#include "ui/editor/PanelPainter.h"
#include "ui/toolkit/KivMomentaryPress.h"
#include "ui/toolkit/KivTextures.h"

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
    overlayImage = KivTextures::makeSpeckle (60, 60, 0.6f, 18, 0x4c756d);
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
    PanelPainter::paintPanel (g, layout, backgroundGradient, backgroundColour, tickColour);
}

void KivScalableComponent::paintOverChildren (juce::Graphics& g)
{
    if (! overlayImage.isValid())
        return;
    g.setTiledImageFill (overlayImage, 0, 0, 0.8f);
    g.fillRect (getLocalBounds());
}

void KivScalableComponent::focusOfChildComponentChanged (FocusChangeType cause)
{
    if (cause == focusChangedDirectly)
        processor.sendToDir60();
}

void KivScalableComponent::resized()
{
    layout = PanelLayout::compute (getWidth(), getHeight(), keyboardVisible);
    display->setBounds (layout["display"]);
    backgroundGradient = PanelArtwork::backgroundGradient (getWidth(), getHeight(), backgroundColour);
    repaint();
}

void KivScalableComponent::buttonClicked (juce::Button*) {}

void KivScalableComponent::timerCallback()
{
    ++tickCounter;
}
