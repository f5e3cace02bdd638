#include "ui/toolkit/KivMomentaryPress.h"

#include "ui/toolkit/KivArrowButton.h"
#include "ui/toolkit/KivButton.h"
#include "ui/toolkit/KivTextButtonComponent.h"

namespace
{
bool isHeldMomentary (juce::Component& c)
{
    if (auto* b = dynamic_cast<KivButton*> (&c))
        return b->isMomentary() && b->getToggleState();
    if (auto* b = dynamic_cast<KivTextButtonComponent*> (&c))
        return b->isMomentary() && b->getToggleState();
    if (auto* b = dynamic_cast<KivArrowButton*> (&c))
        return b->isMomentary() && b->getToggleState();
    return false;
}

void releaseHeld (juce::Component& c)
{
    if (auto* slider = dynamic_cast<juce::Slider*> (&c); slider != nullptr && slider->getThumbBeingDragged() >= 0)
    {
        // The plain slider release ends the drag and the bound parameter's gesture, without the
        // click handling of the stepped switch or the wheel's spring-back.
        const auto source = juce::Desktop::getInstance().getMainMouseSource();
        const juce::MouseEvent e (source, {}, {}, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                  slider, slider, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false);
        slider->juce::Slider::mouseUp (e);
    }
    else if (isHeldMomentary (c))
    {
        KivMomentaryPress::release (*static_cast<juce::Button*> (dynamic_cast<juce::Button*> (&c)));
    }

    for (auto* child : c.getChildren())
        releaseHeld (*child);
}
} // namespace

void KivMomentaryPress::press (juce::Button& button)
{
    button.setToggleState (true, juce::sendNotification);
    button.repaint();
}

void KivMomentaryPress::release (juce::Button& button)
{
    button.setToggleState (false, juce::sendNotification);
    button.repaint();
}

void KivMomentaryPress::releaseAllHeld (juce::Component& root)
{
    releaseHeld (root);
}
