#pragma once

#include <cstdint>

/** Direct per-note expression events from a host that sends them outside MIDI. The format layer asks
    supportsDirectEvent for each event kind and hands the ones claimed to handleDirectEvent. */
class NoteExpressionCapabilities
{
public:
    static constexpr std::uint16_t coreEventSpace = 0;
    static constexpr std::uint16_t noteExpressionEventType = 4;

    enum ExpressionId : std::int32_t
    {
        volume = 0,
        pan = 1,
        tuning = 2, // semitones
        vibrato = 3,
        expression = 4,
        brightness = 5, // 0..1
        pressure = 6,   // 0..1
    };

    struct EventHeader
    {
        std::uint32_t size = 0;
        std::uint32_t time = 0;
        std::uint16_t spaceId = coreEventSpace;
        std::uint16_t type = noteExpressionEventType;
        std::uint32_t flags = 0;
    };

    /** A note-expression event: its header followed by what it addresses and the value. A key of -1
        addresses every key. */
    struct NoteExpressionEvent
    {
        EventHeader header;
        std::int32_t expressionId = volume;
        std::int32_t noteId = -1;
        std::int16_t portIndex = -1;
        std::int16_t channel = -1;
        std::int16_t key = -1;
        double value = 0.0;
    };

    virtual ~NoteExpressionCapabilities() = default;

    virtual bool supportsDirectEvent (std::uint16_t spaceId, std::uint16_t type) = 0;
    virtual void handleDirectEvent (const EventHeader& event, int sampleOffset) = 0;
};
