/*
 * An in-memory MidiOutputPorts for tests. openDevice hands out Port objects that write each sent
 * message, stamped with the current simulated time, back into their owner; a Port's destructor
 * logs the close and its time. One mutex guards the owner's records, and advance() is the only
 * thing that moves the clock.
 */
#pragma once

#include <mutex>
#include <vector>

#include "processor/MidiOutputPorts.h"

/** MIDI outputs that exist only in memory: records what was listed, opened, sent and closed, and
    at which point of a simulated clock (advanced by the link's injected wait). */
class FakeMidiOutputPorts : public MidiOutputPorts
{
public:
    struct Sent
    {
        juce::String device;
        std::vector<juce::uint8> bytes;
        int atMs;
    };

    juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        ++listings;
        return devices;
    }

    std::unique_ptr<MidiOutputPort> openDevice (const juce::String& identifier) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        opened.add (identifier);
        /* An identifier listed as failing is still recorded as opened, then refused with a null
           port. */
        if (failingIdentifiers.contains (identifier))
            return {};
        return std::make_unique<Port> (*this, identifier);
    }

    /** The wait to inject: advances the simulated clock instead of sleeping. */
    void advance (int ms)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        clockMs += ms;
    }

    /* Returns a copy taken under the lock, so the caller can read it while ports keep sending. */
    std::vector<Sent> sentMessages()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return sent;
    }

    int listingCount()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return listings;
    }

    juce::Array<juce::MidiDeviceInfo> devices;
    juce::StringArray failingIdentifiers;
    juce::StringArray opened;
    juce::StringArray closed;
    std::vector<int> closedAtMs;

private:
    struct Port : public MidiOutputPort
    {
        /* A Port keeps a reference to its owner, so the owner has to outlive every port it opened. */
        Port (FakeMidiOutputPorts& ownerToUse, juce::String id) : owner (ownerToUse), identifier (std::move (id)) {}

        ~Port() override
        {
            const std::lock_guard<std::mutex> lock (owner.mutex);
            owner.closed.add (identifier);
            owner.closedAtMs.push_back (owner.clockMs);
        }

        void sendMessageNow (const juce::MidiMessage& message) override
        {
            const std::lock_guard<std::mutex> lock (owner.mutex);
            owner.sent.push_back ({ identifier, { message.getRawData(), message.getRawData() + message.getRawDataSize() }, owner.clockMs });
        }

        FakeMidiOutputPorts& owner;
        juce::String identifier;
    };

    std::mutex mutex;
    std::vector<Sent> sent;
    int listings = 0;
    int clockMs = 0;
};
