#pragma once

#include <atomic>
#include <functional>
#include <memory>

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

/** Message thread: runs every message queued so far (and what those queue in turn, up to a few
    rounds), without waiting for timers. False when the loop did not get through them in time. */
inline bool runQueued (int rounds = 3, int timeoutMs = 5000)
{
    for (int round = 0; round < rounds; ++round)
    {
        auto reached = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([reached] { *reached = true; });
        if (! pumpUntil ([reached] { return reached->load(); }, timeoutMs))
            return false;
    }
    return true;
}
} // namespace MessageLoop
