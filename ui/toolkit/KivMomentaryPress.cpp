#include "ui/toolkit/KivMomentaryPress.h"

#include <vector>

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
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent e (source, {}, {}, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, slider, slider, now, {}, now, 1, false);
        slider->juce::Slider::mouseUp (e);
    }
    else if (auto* button = dynamic_cast<juce::Button*> (&c); button != nullptr && isHeldMomentary (c))
    {
        KivMomentaryPress::release (*button);
    }

    // A release may run handlers that add or remove components: walk a copy.
    std::vector<juce::Component::SafePointer<juce::Component>> children;
    for (auto* child : c.getChildren())
        children.emplace_back (child);
    for (auto& child : children)
        if (child != nullptr)
            releaseHeld (*child);
}
} // namespace

void KivMomentaryPress::press (juce::Button& button)
{
    // A disabled control takes no press; the release still clears a hold begun while enabled.
    if (! button.isEnabled())
        return;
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
