#pragma once

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "engine/TuningTable.h"
#include "engine/VoiceTuningList.h"
#include "processor/AudioProcessorDummy.h"
#include "processor/MpeSettings.h"
#include "processor/Params.h"
#include "state/ProgramState.h"
#include "state/ProgramXml.h"

/** Everything a program document is written from and read into, without a processor. */
struct ProgramStateParts
{
    AudioProcessorDummy owner;
    Params params{ owner };
    TuningTable tuning{ juce::File() };
    VoiceTuningList voiceTunings;
    MpeSettings mpeSettings;
    bool mpeSettingsLocked = false;
    juce::ActionBroadcaster broadcaster;

    ProgramState state() { return { params, tuning, voiceTunings, mpeSettings, mpeSettingsLocked, &broadcaster }; }

    juce::XmlElement write (const juce::String& presetName = {})
    {
        auto s = state();
        return ProgramXml::write (s, presetName);
    }

    void read (const juce::XmlElement* root, const juce::String& presetName = {})
    {
        auto s = state();
        ProgramXml::read (root, s, presetName);
    }

    void read (const juce::String& text, const juce::String& presetName = {})
    {
        const auto root = juce::parseXML (text);
        ASSERT_NE (root, nullptr) << text;
        read (root.get(), presetName);
    }

    float value (const juce::String& id) { return params.getParameterValue (id); }
    void set (const juce::String& id, float v) { params.getParameter (id)->setValueNotifyingHost (v); }
};

/** Counts "StateChanged" messages once the message loop has delivered them. */
struct StateChangedCounter : juce::ActionListener
{
    int count = 0;
    void actionListenerCallback (const juce::String& message) override
    {
        if (message == "StateChanged")
            ++count;
    }
};

/** Text of a document as the tests compare it: readable lines, one element per line. */
inline juce::String documentText (const juce::XmlElement& root)
{
    auto format = juce::XmlElement::TextFormat().withoutHeader();
    format.newLineChars = "\n";
    format.lineWrapLength = 100000;
    return root.toString (format);
}
