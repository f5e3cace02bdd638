/*
 * Exposes the system's MIDI outputs through the MidiOutputPorts interface, wrapping each opened
 * juce::MidiOutput in a port object that owns it and forwards messages to it.
 */
#include "processor/SystemMidiOutputPorts.h"

namespace
{
class SystemPort : public MidiOutputPort
{
public:
    explicit SystemPort (std::unique_ptr<juce::MidiOutput> deviceToUse) : device (std::move (deviceToUse)) {}

    // device is never null, because a port is built only from a device that opened successfully.
    void sendMessageNow (const juce::MidiMessage& message) override { device->sendMessageNow (message); }

private:
    std::unique_ptr<juce::MidiOutput> device;
};
} // namespace

juce::Array<juce::MidiDeviceInfo> SystemMidiOutputPorts::getAvailableDevices()
{
    return juce::MidiOutput::getAvailableDevices();
}

std::unique_ptr<MidiOutputPort> SystemMidiOutputPorts::openDevice (const juce::String& identifier)
{
    // An empty identifier returns null without asking the system; a device that fails to open also
    // returns null.
    if (identifier.isEmpty())
        return {};

    if (auto device = juce::MidiOutput::openDevice (identifier))
        return std::make_unique<SystemPort> (std::move (device));

    return {};
}
