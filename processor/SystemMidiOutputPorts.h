#pragma once

#include "processor/MidiOutputPorts.h"

/** The operating system's MIDI outputs (ALSA sequencer ports on Linux). */
class SystemMidiOutputPorts : public MidiOutputPorts
{
public:
    juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override;
    std::unique_ptr<MidiOutputPort> openDevice (const juce::String& identifier) override;
};
