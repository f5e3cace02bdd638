#pragma once

#include "engine/StepCorrector.h"

/** Band-limited sawtooth state: the ramp's phase and its step corrections. */
struct SawGenerator
{
    StepCorrector corrector;
    float phase = 0.0f;
};
