#pragma once

#include <juce_core/juce_core.h>

/** What the panel's status tick shows, as pure functions of the values it reads. */
struct PanelStatus
{
    /** Meter level for a peak: 1 - (1 - p)^3, so quiet signals still move the bars. */
    static float meterLevel (float peak) noexcept;

    /** Status line text for the microtuning state. scaleName is only read when a master is present. */
    static juce::String tuningText (bool mtsInUse, const juce::String& tuningName, bool masterPresent,
                                    const juce::String& scaleName);

    /** Ticks of 40 ms between two slow updates (name, status line, undo grouping, icons). */
    static constexpr int slowTickDivider = 20;
    static constexpr int tickMilliseconds = 40;
};
