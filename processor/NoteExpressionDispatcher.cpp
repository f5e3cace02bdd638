/*
 * Checks a host event's kind and size, reads it as a note-expression event, and sends pressure,
 * brightness and tuning to the processor's per-note setters for one key or all 128.
 */
#include "processor/NoteExpressionDispatcher.h"

#include <cmath>

#include "processor/KivMpeProcessor.h"

using Capabilities = NoteExpressionCapabilities;

bool NoteExpressionDispatcher::supports (std::uint16_t spaceId, std::uint16_t type) noexcept
{
    return spaceId == Capabilities::coreEventSpace && type == Capabilities::noteExpressionEventType;
}

void NoteExpressionDispatcher::dispatch (KivMpeProcessor& mpe, const Capabilities::EventHeader& header) noexcept
{
    // Only a whole note-expression event may be read past its header.
    if (! supports (header.spaceId, header.type) || header.size < sizeof (Capabilities::NoteExpressionEvent))
        return;

    // Read past the header only after the size check has shown the host declared a whole event.
    const auto& event = reinterpret_cast<const Capabilities::NoteExpressionEvent&> (header);
    if (! std::isfinite (event.value))
        return;

    const auto apply = [&mpe, &event] (int key)
    {
        switch (event.expressionId)
        {
            case Capabilities::pressure:
                mpe.setNotePressure (key, (float) juce::jlimit (0.0, 1.0, event.value));
                break;
            case Capabilities::brightness:
                // Brightness 0..1 becomes a signed timbre; e.g. 0.75 gives 0.25 and 0 gives -0.5.
                mpe.setNoteTimbre (key, (float) juce::jlimit (0.0, 1.0, event.value) - 0.5f);
                break;
            case Capabilities::tuning:
                // Held within plus or minus 120 semitones; volume, pan, vibrato and expression
                // fall to the default case and do nothing.
                mpe.setNotePitch (key, (float) juce::jlimit ((double) -maxTuning, (double) maxTuning, event.value));
                break;
            default:
                break;
        }
    };

    // A key of -1 reaches all 128 notes; other negatives or 128 and above are dropped.
    if (event.key == -1)
    {
        for (int key = 0; key < KivMpeProcessor::numNotes; ++key)
            apply (key);
    }
    else if (event.key >= 0 && event.key < KivMpeProcessor::numNotes)
    {
        apply (event.key);
    }
}
