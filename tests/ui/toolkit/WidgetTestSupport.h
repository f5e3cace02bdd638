#pragma once

#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/AudioProcessorDummy.h"
#include "support/VirtualDisplay.h"

namespace WidgetIds
{
// Bindings keep a reference to their ID, so the IDs live as long as the run.
inline const juce::String level{ "level" };
inline const juce::String toggle{ "switch" };
} // namespace WidgetIds

/** A parameter tree of its own for widget tests: one float "level" and one bool "switch", with a
    record of every value change and change gesture the controls send. */
class WidgetParameters : private juce::AudioProcessorParameter::Listener
{
public:
    WidgetParameters()
    {
        for (auto* p : processor.getParameters())
            p->addListener (this);
    }

    ~WidgetParameters() override
    {
        for (auto* p : processor.getParameters())
            p->removeListener (this);
    }

    juce::RangedAudioParameter& parameter (const juce::String& id) { return *tree.getParameter (id); }
    float value (const juce::String& id) { return parameter (id).getValue(); }

    int gesturesBegun = 0;
    int gesturesEnded = 0;
    int valueChanges = 0;
    bool gestureOpen() const noexcept { return gesturesBegun != gesturesEnded; }

    AudioProcessorDummy processor;
    juce::AudioProcessorValueTreeState tree{ processor, nullptr, "Widgets", { std::make_unique<juce::AudioParameterFloat> (juce::ParameterID{ "level", 1 }, "Level", 0.0f, 1.0f, 0.0f), std::make_unique<juce::AudioParameterBool> (juce::ParameterID{ "switch", 1 }, "Switch", false) } };

private:
    void parameterValueChanged (int, float) override { ++valueChanges; }
    void parameterGestureChanged (int, bool starting) override { ++(starting ? gesturesBegun : gesturesEnded); }
};

/** Mouse handlers that look up the key under the pointer (JUCE's keyboards) only find it in a
    component that is in a real window. The test command runs the suite under a virtual display
    (xvfb-run) and sets LUMORA_REQUIRE_DISPLAY, so there a missing display fails instead of skipping. */

namespace WidgetWindow
{
/** Puts a component into a window of its own and waits until it is there. Without a window
    manager X reports errors for window properties nobody owns; they are ignored here, as a JUCE
    application does. */
inline void show (juce::Component& component)
{
    VirtualDisplay::ignoreXErrors();

    component.setVisible (true);
    component.addToDesktop (0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
}
} // namespace WidgetWindow
