#pragma once

#include <atomic>

#include "state/KivPropertiesBase.h"

/** The processor's settings object: the base plus the two MIDI switches of the preset menu. */
class KivProperties : public KivPropertiesBase
{
public:
    KivProperties (const juce::String& presetExtension,
                   const void* factoryBankData,
                   int factoryBankSize,
                   const juce::String& productName,
                   juce::File moduleFolder = moduleFolderOfThisBinary());

    /** MIDI program changes are ignored; absent key or "true" in any case. */
    std::atomic<bool> programChangesDisabled{ true };

    /** The preset menu's MIDI-output tick; absent key or a non-zero integer. */
    std::atomic<bool> midiOutputDisabled{ true };

    /** The preset menu's switches: flip the flag and store the key in one step. */
    void setProgramChangesDisabled (bool disabled);
    void setMidiOutputDisabled (bool disabled);

    /** The two flags follow the values too, another instance's saved change included. */
    void refreshAudioThreadMirrors() override;
};
