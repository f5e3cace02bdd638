/*
 * Keeps a pitch per note, starting at equal temperament where each pitch equals its note number,
 * and answers pitch and client-retuning queries; reset restores that table and clears the name.
 */
#include "engine/TuningTable.h"

#include <cmath>

TuningTable::TuningTable (const juce::File& mtsLibraryPath)
    : mtsClient (std::make_unique<MtsClient> (mtsLibraryPath))
{
    for (int i = 0; i < numNotes; ++i)
        pitches[(std::size_t) i] = (float) i;
}

float TuningTable::pitchOf (int note) const noexcept
{
    if (note < 0 || note >= numNotes)
        return 60.0f;
    // While the client tunes, the table is bypassed, and retuningOf supplies the client's offset
    // instead.
    if (mtsEnabled)
        return (float) note;
    const float pitch = pitches[(std::size_t) note];
    return std::isfinite (pitch) ? pitch : (float) note;
}

float TuningTable::retuningOf (int note) const noexcept
{
    if (! mtsEnabled || mtsClient == nullptr)
        return 0.0f;
    return mtsClient->retuningSemitones (note, -1);
}

void TuningTable::reset()
{
    for (int i = 0; i < numNotes; ++i)
        pitches[(std::size_t) i] = (float) i;
    name.set ({});
}
