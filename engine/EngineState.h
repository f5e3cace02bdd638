#pragma once

#include <array>

#include "engine/RelaxedAtomic.h"
#include "engine/TuningTable.h"
#include "engine/VoiceTuningList.h"
#include "processor/MidiOutBuffer.h"
#include "processor/MpeNoteState.h"

/** The engine-wide record: every parameter decoded once into the value the per-sample code reads,
    plus the LFO outputs, wheels, tempo, calibration sets and tuning table. Parameter handlers may
    write from any thread, so decoded fields are relaxed atomics; the LFO outputs are written and
    read on the audio thread only. */
struct EngineState
{
    EngineState (MidiOutBuffer& midiOutBuffer, std::array<MpeNoteState, 128>& mpeNoteStates)
        : midiOut (&midiOutBuffer), mpeNotes (&mpeNoteStates)
    {
    }

    RelaxedAtomic<float> tempo{ 120.0f };
    RelaxedAtomic<float> noiseVolume{ 0.0f };
    VoiceTuningList voiceTunings;

    // LFO outputs, written once per sample by the LFO, read by the voices (audio thread only).
    float lfoTriangle = 0.0f;
    float lfoOutput = 0.0f;
    float lfoFilterOutput = 0.0f;

    RelaxedAtomic<float> pitchWheel{ 0.0f };
    RelaxedAtomic<float> modWheel{ 0.0f };
    RelaxedAtomic<float> octaveShift{ 0.0f };
    RelaxedAtomic<float> attackTime{ 0.0f };
    RelaxedAtomic<float> decayTime{ 0.0f };
    RelaxedAtomic<float> sustainLevel{ 0.0f };
    RelaxedAtomic<float> releaseTime{ 0.0f };
    RelaxedAtomic<float> resonance{ 0.0f };
    RelaxedAtomic<int> keyTranspose{ 0 };
    RelaxedAtomic<float> lfoDelayFactor{ 0.0f };
    RelaxedAtomic<bool> voiceTuningsChanged{ false };
    RelaxedAtomic<bool> arpSync{ false };
    RelaxedAtomic<bool> voiceHold{ false };
    RelaxedAtomic<float> arpRate{ 0.0f };
    RelaxedAtomic<bool> midiClockSync{ false };
    RelaxedAtomic<bool> channel16Trigger{ false };
    RelaxedAtomic<int> portamentoMode{ 0 };
    RelaxedAtomic<float> portamentoIntensity{ 0.0f };
    RelaxedAtomic<bool> portamentoPoly{ false };
    RelaxedAtomic<bool> arpEnabled{ false };
    RelaxedAtomic<bool> vcaMode{ false };
    RelaxedAtomic<float> velocityToVolume{ 0.0f };
    RelaxedAtomic<int> lfoTriggerMode{ 0 };
    RelaxedAtomic<float> lfoRate{ 0.0f };
    RelaxedAtomic<bool> lfoManualTriggerEnabled{ false };
    RelaxedAtomic<bool> lfoManualTriggerActive{ false };
    RelaxedAtomic<int> arpRange{ 0 };
    RelaxedAtomic<int> arpMode{ 0 };
    RelaxedAtomic<float> volumeGain{ 0.0f };
    RelaxedAtomic<float> filterCutoff{ 0.0f };
    RelaxedAtomic<float> filterLfoAmount{ 0.0f };
    RelaxedAtomic<bool> filterEnvelopePositive{ true };
    RelaxedAtomic<float> velocityToEnvelope{ 0.0f };
    RelaxedAtomic<float> dcoLfoAmount{ 0.0f };
    RelaxedAtomic<float> pwmAmount{ 0.0f };
    RelaxedAtomic<int> pwmMode{ 0 };
    RelaxedAtomic<float> subOscVolume{ 0.0f };
    RelaxedAtomic<float> modWheelToDco{ 0.0f };
    RelaxedAtomic<float> benderToFilter{ 0.0f };
    RelaxedAtomic<float> lfoDelayTime{ 0.0f };
    RelaxedAtomic<float> filterKeyFollow{ 0.0f };
    RelaxedAtomic<float> filterEnvelopeAmount{ 0.0f };
    RelaxedAtomic<bool> hostSync{ false };
    RelaxedAtomic<bool> midiLock{ false };
    RelaxedAtomic<float> fineTune{ 0.0f };
    RelaxedAtomic<float> benderRange{ 0.0f };
    RelaxedAtomic<bool> sawOn{ true };
    RelaxedAtomic<bool> pulseOn{ false };
    RelaxedAtomic<bool> subOscOn{ false };
    RelaxedAtomic<bool> engineOff{ false };
    RelaxedAtomic<bool> mpeEnabled{ false };
    RelaxedAtomic<bool> portamentoTimeEnabled{ false };
    RelaxedAtomic<int> unisonVoices{ 1 };
    RelaxedAtomic<float> unisonDetune{ 0.1f };
    RelaxedAtomic<float> unisonSpread{ 1.0f };
    RelaxedAtomic<bool> roundRobin{ false };

    // Decoded values whose consumers (LFO, arpeggiator, chorus) read them from here.
    RelaxedAtomic<float> lfoSign{ 1.0f };        // "lfoinverted": -1 when on
    RelaxedAtomic<int> lfoWaveform{ 0 };         // "lfowaveform": 0..4
    RelaxedAtomic<int> arpSpecialMode{ 0 };      // "arpspecialmode": 0..3
    RelaxedAtomic<bool> chorus1Enabled{ false }; // "chorus1enable"
    RelaxedAtomic<bool> chorus2Enabled{ false }; // "chorus2enable"

    /** Notes on channel 16 step the arpeggio and play nothing. */
    bool channel16Steps() const noexcept { return channel16Trigger && arpEnabled && arpSync; }

    TuningTable tuningTable;

    MidiOutBuffer* const midiOut;
    std::array<MpeNoteState, 128>* const mpeNotes;
};
