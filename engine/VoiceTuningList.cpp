/*
 * Gives every calibration set new cutoff, detune and time values drawn around 0.5. Pan keeps its
 * value, and each setter derives the set's factors.
 */
#include "engine/VoiceTuningList.h"

#include <algorithm>

#include "engine/KivRandom.h"

void randomizeVoiceTunings (VoiceTuningList& list, float spread) noexcept
{
    const auto draw = [spread]
    {
        const float r = (float) KivRandom::next();
        const float x = (r * 3.051851e-05f - 0.5f) * spread + 0.5f;
        return std::max (std::min (x, 1.0f), 0.0f);
    };

    for (auto& set : list.items)
    {
        set.setCutoff (draw());
        set.setDetune (draw());
        set.setAttack (draw());
        set.setDecay (draw());
        set.setRelease (draw());
    }
}
