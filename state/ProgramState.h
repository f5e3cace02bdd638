#pragma once

class Params;
class TuningTable;
class VoiceTuningList;
struct MpeSettings;

namespace juce
{
class ActionBroadcaster;
}

/** Where everything a program document holds lives: the parameters with the program's texts and
    the MIDI map, the note table, the calibration sets and the MPE settings. The processor gathers
    these for each save or load; tests gather their own without a whole processor. */
struct ProgramState
{
    Params& params;
    TuningTable& tuning;
    VoiceTuningList& voiceTunings;
    MpeSettings& mpeSettings;

    /** While set, a load leaves the MPE settings alone and announces nothing. */
    bool mpeSettingsLocked = false;

    /** Told "StateChanged" after a load has applied the MPE settings (the editor's MPE panel listens). */
    juce::ActionBroadcaster* mpeBroadcaster = nullptr;
};
