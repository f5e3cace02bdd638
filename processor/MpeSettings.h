#pragma once

#include "engine/RelaxedAtomic.h"

/** The MPE front end's expression settings. The editor and the program reader write them while
    the voices read the blends on the audio thread. */
struct MpeSettings
{
    RelaxedAtomic<float> bendScale{ 12.0f };
    RelaxedAtomic<int> masterBendRange{ 1 };
    RelaxedAtomic<float> crossfade1{ 1.0f };
    RelaxedAtomic<float> crossfade2{ 0.0f };
    RelaxedAtomic<float> rise{ 0.1f };
    RelaxedAtomic<float> fall{ 0.1f };
    RelaxedAtomic<bool> bipolarTimbre{ true };
    RelaxedAtomic<float> pressureScale{ 1.0f };

    /** Everything but bendScale back to its default (what a program load does first). */
    void resetToDefaults() noexcept
    {
        masterBendRange = 1;
        crossfade1 = 1.0f;
        crossfade2 = 0.0f;
        rise = 0.1f;
        fall = 0.1f;
        bipolarTimbre = true;
        pressureScale = 1.0f;
    }

    /** Shared defaults for note records not (yet) tied to a front end's settings. */
    static const MpeSettings& defaults() noexcept
    {
        static const MpeSettings instance;
        return instance;
    }
};
