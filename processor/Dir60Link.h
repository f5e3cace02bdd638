#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

#include <juce_events/juce_events.h>

#include "processor/ITreeStateWrapper.h"
#include "processor/KivMidiMap.h"
#include "processor/MidiOutputPorts.h"

/** Keeps an attached DIR-60 hardware controller in line with the current sound: the value of every
    MIDI-learnt parameter goes out as a control change on channel 1 under its controller number,
    1 ms apart, on the processor's job pool.

    The map is copied (as parameter indices, no text) when a send is requested. A request while a
    send is already waiting only refreshes that waiting copy, so a burst of requests queues at most
    one job behind the running one. Devices are listed on the pool thread only. From the audio
    thread a request just raises a flag; a message-thread timer queues the job. */
class Dir60Link : private juce::Timer
{
public:
    using Wait = std::function<void (int milliseconds)>;

    static constexpr const char* deviceNamePart = "DIR-60";

    Dir60Link (
        juce::ThreadPool& pool, MidiOutputPorts& ports, ITreeStateWrapper& parameters, const KivMidiMap& map,
        Wait wait = [] (int ms)
        { juce::Thread::sleep (ms); });
    ~Dir60Link() override;

    /** Queues a send of the current map. Allocates; not for the audio thread. */
    void request();

    /** Lock- and allocation-free: the send is queued by the message thread shortly after. */
    void requestFromAudioThread() noexcept;

    /** How many sends are waiting in the pool (0 or 1). */
    bool isSendWaiting() const noexcept { return sendWaiting.load(); }

private:
    using MapCopy = std::array<std::int16_t, KivMidiMap::numControllers>;

    void copyMap() noexcept;
    void queueJob();
    void send (const MapCopy& mapCopy);
    void timerCallback() override;

    juce::ThreadPool& pool;
    MidiOutputPorts& ports;
    ITreeStateWrapper& parameters;
    const KivMidiMap& map;
    Wait wait;

    std::array<std::atomic<std::int16_t>, KivMidiMap::numControllers> requestedMap;
    std::atomic<bool> sendWaiting{ false };
    std::atomic<bool> audioThreadRequest{ false };
    std::atomic<bool> stopping{ false };

    JUCE_DECLARE_NON_COPYABLE (Dir60Link)
};
