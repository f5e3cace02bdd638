#pragma once

#include <functional>

#include <juce_events/juce_events.h>

namespace MessageLoop
{
/** Message thread: runs the message loop until the condition holds (true) or the time is up. */
inline bool pumpUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}
} // namespace MessageLoop
