#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

/** The on-screen MPE keyboard: flat rounded keys, white and black alike in colour, the C keys
    labelled. It plays the instrument it is given and follows that instrument's zone layout as it
    stood when the keyboard was built: the keyboard strip builds a new one when the mode changes. */
class KivMpeKeyboardComponent : public juce::MPEKeyboardComponent
{
public:
    KivMpeKeyboardComponent (juce::MPEInstrument& instrumentToPlay, Orientation orientationToUse);

    void drawWhiteKey (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area) override;
    void drawBlackKey (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area) override;

private:
    // JUCE's own reaction posts a call holding a bare pointer to this keyboard, which could outlive it.
    void zoneLayoutChanged() override {}

    juce::Colour keyColour() const;
    juce::Colour outlineColour() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivMpeKeyboardComponent)
};
