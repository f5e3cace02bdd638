#pragma once

#include <array>
#include <memory>

#include <juce_core/juce_core.h>

#include "engine/MtsClient.h"
#include "engine/RelaxedAtomic.h"
#include "processor/SharedText.h"

/** Pitch of every MIDI note in semitones (69 = 440 Hz), its name and lock, and the microtuning
    client that retunes notes while "mtsEnabled" is on. */
class TuningTable
{
public:
    static constexpr int numNotes = 128;

    explicit TuningTable (const juce::File& mtsLibraryPath = MtsClient::defaultLibraryPath());

    std::array<RelaxedAtomic<float>, numNotes> pitches;
    RelaxedAtomic<bool> mtsEnabled{ false };
    GuardedValue<juce::String> name;
    RelaxedAtomic<bool> locked{ false };
    std::unique_ptr<MtsClient> mtsClient;

    /** Table pitch of a note, or the note number while the client supplies the tuning (and for a
        non-finite table entry); 60 for a note outside 0..127. */
    float pitchOf (int note) const noexcept;

    /** Client retuning of a note while "mtsEnabled" is on, else 0. Called every voice sample. */
    float retuningOf (int note) const noexcept;

    /** Equal temperament and no name. */
    void reset();
};
