#include "processor/Dir60Link.h"

#include <cmath>

#include "processor/ParameterIds.h"

Dir60Link::Dir60Link (juce::ThreadPool& poolToUse, MidiOutputPorts& portsToUse, ITreeStateWrapper& parametersToUse,
                      const KivMidiMap& mapToUse, Wait waitToUse)
    : pool (poolToUse), ports (portsToUse), parameters (parametersToUse), map (mapToUse), wait (std::move (waitToUse))
{
    for (auto& entry : requestedMap)
        entry.store (KivMidiMap::noParameter, std::memory_order_relaxed);

    startTimer (20);
}

Dir60Link::~Dir60Link()
{
    stopTimer();
    // A running send uses this object, so it must have ended before the object goes: it is told to
    // stop, which it does before its next message or wait, and waited for without a time limit.
    // Waiting sends are dropped.
    stopping.store (true);
    pool.removeAllJobs (true, -1);
}

void Dir60Link::copyMap() noexcept
{
    for (int cc = 0; cc < KivMidiMap::numControllers; ++cc)
        requestedMap[(size_t) cc].store ((std::int16_t) map.getParameterIndex (cc), std::memory_order_relaxed);
}

void Dir60Link::request()
{
    copyMap();
    queueJob();
}

void Dir60Link::requestFromAudioThread() noexcept
{
    copyMap();
    audioThreadRequest.store (true);
}

void Dir60Link::timerCallback()
{
    if (audioThreadRequest.exchange (false))
        queueJob();
}

void Dir60Link::queueJob()
{
    if (sendWaiting.exchange (true))
        return; // the waiting send will take the copy just made

    pool.addJob ([this]
                 {
        sendWaiting.store (false);

        MapCopy mapCopy;
        for (size_t cc = 0; cc < mapCopy.size(); ++cc)
            mapCopy[cc] = requestedMap[cc].load (std::memory_order_relaxed);

        send (mapCopy); });
}

void Dir60Link::send (const MapCopy& mapCopy)
{
    if (stopping.load())
        return;

    const auto devices = ports.getAvailableDevices();

    const auto* device = std::find_if (devices.begin(), devices.end(),
                                       [] (const juce::MidiDeviceInfo& info)
                                       { return info.name.contains (deviceNamePart); });
    if (device == devices.end())
        return;

    auto output = ports.openDevice (device->identifier);

    if (output != nullptr)
    {
        for (int cc = 0; cc < KivMidiMap::numControllers; ++cc)
        {
            const auto& id = ParameterIds::idAt (mapCopy[(size_t) cc]);
            if (id.isEmpty())
                continue;

            auto* parameter = parameters.getParameter (id);
            if (parameter == nullptr)
                continue;

            auto normalised = static_cast<juce::RangedAudioParameter*> (parameter)->getValue();
            normalised = normalised >= 0.0f ? std::min (normalised, 1.0f) : 0.0f; // NaN too

            const auto value = (int) std::floor (normalised * 127.0f + 0.5f) & 0x7f;
            if (stopping.load())
                return;
            wait (1);
            output->sendMessageNow (juce::MidiMessage::controllerEvent (1, cc, value));
        }
    }

    // Gives the controller time to take the last message before the port closes.
    if (! stopping.load())
        wait (4);
}
