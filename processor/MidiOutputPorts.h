#pragma once

#include <memory>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_devices/juce_audio_devices.h>

/** One open MIDI output device; closed when destroyed. */
class MidiOutputPort
{
public:
    virtual ~MidiOutputPort() = default;
    virtual void sendMessageNow (const juce::MidiMessage& message) = 0;
};

/** The system's MIDI output devices, as far as the hardware-controller link needs them. The plug-in
    uses the system's own devices; tests use a recording stand-in. */
class MidiOutputPorts
{
public:
    virtual ~MidiOutputPorts() = default;

    virtual juce::Array<juce::MidiDeviceInfo> getAvailableDevices() = 0;

    /** The opened device, or null when it cannot be opened. */
    virtual std::unique_ptr<MidiOutputPort> openDevice (const juce::String& identifier) = 0;
};
