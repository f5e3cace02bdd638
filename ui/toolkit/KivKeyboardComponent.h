#pragma once

#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>

#include "ui/toolkit/KivMidiKeyboardComponent.h"
#include "ui/toolkit/KivModulationSlider.h"
#include "ui/toolkit/KivMpeKeyboardComponent.h"

class KivDisplayParemterChangedCallback;
class KivSliderAttachment;
class MpeKeyboardHandOver;

/** The strip under the panel: the pitch and modulation wheels and the on-screen keyboard. While MPE
    is on (checked every 500 ms) the MPE keyboard lies over the MIDI keyboard and the wheels are drawn
    hollow. The MIDI keyboard plays the processor's keyboard state; the MPE keyboard plays the
    processor's hand-over instrument, whose notes reach the engine on the audio thread. */
class KivKeyboardComponent : public juce::Component, public juce::Timer
{
public:
    KivKeyboardComponent (KivDisplayParemterChangedCallback* display, juce::AudioProcessorValueTreeState& hostlessTree,
                          juce::MidiKeyboardState& keyboardState, MpeKeyboardHandOver& mpeInput);
    ~KivKeyboardComponent() override;

    void updateKeyboardColours();

    KivMidiKeyboardComponent& getMidiKeyboard() noexcept { return midiKeyboard; }
    KivMpeKeyboardComponent& getMpeKeyboard() noexcept { return *mpeKeyboard; }
    KivModulationSlider& getModulationWheel() noexcept { return modulationWheel; }
    KivModulationSlider& getPitchWheel() noexcept { return pitchWheel; }

    juce::Colour accentColour{ 0xff777777 };
    juce::Colour backgroundColour{ 0xff1c1c1e };

    void timerCallback() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void buildMpeKeyboard();
    void layOutKeyboards();

    MpeKeyboardHandOver& mpeInput;
    KivMidiKeyboardComponent midiKeyboard;
    std::unique_ptr<KivMpeKeyboardComponent> mpeKeyboard;
    KivModulationSlider modulationWheel;
    KivModulationSlider pitchWheel;
    std::unique_ptr<KivSliderAttachment> modulationWheelAttachment;
    std::unique_ptr<KivSliderAttachment> pitchWheelAttachment;
    bool mpeKeyboardInMpeMode = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivKeyboardComponent)
};
