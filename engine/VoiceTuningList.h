#pragma once

#include <array>
#include <cstddef>

#include "engine/RelaxedAtomic.h"
#include "engine/VoiceTuning.h"

/** The six calibration sets the 12 voices share (voice i uses set i mod 6), with the lock that
    keeps them across program loads. The sets are rewritten, never replaced, so voices may keep
    references to them. */
class VoiceTuningList
{
public:
    static constexpr int count = 6;

    RelaxedAtomic<bool> locked{ false };
    std::array<VoiceTuning, count> items;

    VoiceTuning& forVoice (int voiceIndex) noexcept { return items[(std::size_t) (voiceIndex % count)]; }

    void resetToDefaults() noexcept
    {
        for (auto& item : items)
            item.resetToDefaults();
    }
};

/** Scatters cutoff, detune and the three time values of every set around 0.5 by up to ±spread/2
    (clamped to 0..1); pan is left alone. Ignores the lock: callers check it. */
void randomizeVoiceTunings (VoiceTuningList& list, float spread) noexcept;
