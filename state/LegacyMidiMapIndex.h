#pragma once

#include <juce_core/juce_core.h>

/** The parameter that a MIDI-map number of documents before version 8 stands for; empty for numbers
    that stand for none (0, negative, above 58). */
const juce::String& legacyMidiMapIndex (int number) noexcept;
