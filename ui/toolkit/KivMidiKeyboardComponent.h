#pragma once

#include <memory>

#include <juce_audio_utils/juce_audio_utils.h>

#include "ui/toolkit/MelatoninShadow.h"

/** The on-screen MIDI keyboard: JUCE's keyboard with soft shadows along its top and sides and a
    shadow under each black key that is not pressed. The black-key shadow is blurred once per size
    and then only copied. */
class KivMidiKeyboardComponent : public juce::MidiKeyboardComponent
{
public:
    KivMidiKeyboardComponent (juce::MidiKeyboardState& keyboardState, Orientation orientationToUse);

    bool hasCachedBlackKeyShadow() const noexcept { return blackKeyShadow != nullptr; }
    juce::Rectangle<int> getCachedBlackKeyShadowBounds() const noexcept;

    void paint (juce::Graphics& g) override;
    bool keyStateChanged (bool isKeyDown) override { return juce::MidiKeyboardComponent::keyStateChanged (isKeyDown); }
    void focusLost (FocusChangeType cause) override { juce::MidiKeyboardComponent::focusLost (cause); }
    void resized() override;
    void drawBlackNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour noteFillColour) override;

private:
    std::unique_ptr<juce::Image> blackKeyShadow;
    MelatoninShadow topShadow{ { juce::Colour (0x66000000), 28, { 0, 8 }, 0 } };
    MelatoninShadow leftShadow{ { juce::Colour (0x66000000), 17, { 0, 0 }, 0 } };
    MelatoninShadow rightShadow{ { juce::Colour (0x66000000), 17, { 0, 0 }, 0 } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivMidiKeyboardComponent)
};
