#pragma once

#include "engine/TuningTable.h"
#include "engine/VoiceTuningList.h"
#include "processor/AudioProcessorDummy.h"
#include "processor/MpeSettings.h"
#include "processor/Params.h"
#include "state/ProgramState.h"

/** Everything a program document is written from and read into, without a processor. */
struct ProgramParts
{
    AudioProcessorDummy owner;
    Params params{ owner };
    TuningTable tuning{ juce::File() };
    VoiceTuningList voiceTunings;
    MpeSettings mpeSettings;

    ProgramState state() { return { params, tuning, voiceTunings, mpeSettings, false, nullptr }; }
};
