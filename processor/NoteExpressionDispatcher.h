#pragma once

#include "processor/NoteExpressionCapabilities.h"

class KivMpeProcessor;

/** Hands a host's direct note-expression events to the MPE front end: pressure, brightness (as a
    signed timbre) and tuning. Runs on the audio thread; never allocates.

    The event comes from the host: a key of -1 addresses every key, any other key outside 0..127 and
    any value that is not a finite number is dropped, and values are held in their documented ranges
    so one event can never push a note's expression where the voices do not expect it. */
class NoteExpressionDispatcher
{
public:
    static bool supports (std::uint16_t spaceId, std::uint16_t type) noexcept;

    static void dispatch (KivMpeProcessor& mpe, const NoteExpressionCapabilities::EventHeader& event) noexcept;

    /** Widest per-note tuning a host may ask for, in semitones either way. */
    static constexpr float maxTuning = 120.0f;
};
