#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <juce_core/juce_core.h>

/** MIDI controller number → parameter, plus the MIDI-learn state.

    Entries are held as parameter indices (ParameterIds::allParameterIds()) in atomics, so the audio
    thread reads and learns them while the program reader, the engine and the DIR-60 job use them
    from other threads. An ID that names no parameter cannot be stored: it reads back as empty. */
class KivMidiMap
{
public:
    static constexpr int numControllers = 128;
    static constexpr int noParameter = -1;

    KivMidiMap();
    virtual ~KivMidiMap() = default;

    /** The parameter ID a controller drives; empty when unmapped or outside 0..127. */
    const juce::String& getParameterId (int controller) const noexcept;
    int getParameterIndex (int controller) const noexcept;

    /** Maps a controller to a parameter ID; an empty or unknown ID unmaps it. Out-of-range numbers do nothing. */
    void setParameterId (int controller, const juce::String& parameterId) noexcept;
    void setParameterIndex (int controller, int parameterIndex) noexcept;

    /** Empties all 128 entries; the learn state stays. */
    void clear() noexcept;

    std::atomic<bool> learnEnabled{ false };

    const juce::String& getLastParameterId() const noexcept;
    int getLastParameterIndex() const noexcept { return lastParameterIndex.load (std::memory_order_relaxed); }
    void setLastParameterId (const juce::String& parameterId) noexcept;
    void setLastParameterIndex (int parameterIndex) noexcept;

private:
    static bool isController (int controller) noexcept { return controller >= 0 && controller < numControllers; }
    static std::int16_t sanitiseIndex (int parameterIndex) noexcept;

    std::array<std::atomic<std::int16_t>, numControllers> parameterIndices;
    std::atomic<std::int16_t> lastParameterIndex{ noParameter };
};
