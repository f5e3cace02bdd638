#include "ui/editor/PanelStatus.h"

#include <cmath>

float PanelStatus::meterLevel (float peak) noexcept
{
    // A clipping or non-finite peak must not push the bars past the meter's ends.
    if (! std::isfinite (peak))
        peak = 0.0f;
    const float rest = 1.0f - juce::jlimit (0.0f, 1.0f, peak);
    return 1.0f - rest * rest * rest;
}

juce::String PanelStatus::tuningText (bool mtsInUse, const juce::String& tuningName, bool masterPresent,
                                      const juce::String& scaleName)
{
    if (! mtsInUse)
        return tuningName.isEmpty() ? juce::String ("Microtuning Disabled") : tuningName;
    if (masterPresent)
        return "MTS server connected: " + scaleName;
    return "MTS server not connected!";
}
