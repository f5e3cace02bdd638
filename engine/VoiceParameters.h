#pragma once

#include "engine/EngineState.h"

/** What the voices read of the engine state in one sample, copied once per sample into plain
    values: parameter threads write the decoded fields at any time, and one copy costs a few
    dozen loads instead of that many per voice and oscillator. */
struct VoiceParameters
{
    /** The oscillator's share. */
    struct Oscillator
    {
        bool pulseOn = false;
        bool sawOn = true;
        bool subOscOn = false;
        int pwmMode = 0;
        float pwmAmount = 0.0f;
        float lfoTriangle = 0.0f;
        float subOscVolume = 0.0f;
        float noiseVolume = 0.0f;

        void readFrom (const EngineState& s) noexcept
        {
            pulseOn = s.pulseOn;
            sawOn = s.sawOn;
            subOscOn = s.subOscOn;
            pwmMode = s.pwmMode;
            pwmAmount = s.pwmAmount;
            lfoTriangle = s.lfoTriangle;
            subOscVolume = s.subOscVolume;
            noiseVolume = s.noiseVolume;
        }
    };

    Oscillator oscillator;
    float attackTime = 0.0f, decayTime = 0.0f, releaseTime = 0.0f, sustainLevel = 0.0f;
    bool engineOff = false;
    bool vcaMode = false;
    bool mpeEnabled = false;
    bool filterEnvelopePositive = true;
    int portamentoMode = 0;
    int keyTranspose = 0;
    int unisonVoices = 1;
    float benderRange = 0.0f, pitchWheel = 0.0f, benderToFilter = 0.0f;
    float modWheelToDco = 0.0f, modWheel = 0.0f, dcoLfoAmount = 0.0f;
    float lfoTriangle = 0.0f, lfoOutput = 0.0f, lfoFilterOutput = 0.0f;
    float fineTune = 0.0f, octaveShift = 0.0f;
    float unisonSpread = 0.0f, unisonDetune = 0.0f;
    float velocityToEnvelope = 0.0f, filterEnvelopeAmount = 0.0f, filterLfoAmount = 0.0f, filterKeyFollow = 0.0f;
    float filterCutoff = 0.0f, resonance = 0.0f, velocityToVolume = 0.0f;

    // Products every voice needs, formed once per sample (the same operations each voice did).
    float bendTarget = 0.0f;   // benderRange * pitchWheel
    float wheelVibrato = 0.0f; // modWheelToDco * lfoTriangle
    float lfoVibrato = 0.0f;   // dcoLfoAmount * lfoOutput
    float transpose = 0.0f;    // keyTranspose in semitones
    float lfoCutoff = 0.0f;    // filterLfoAmount * lfoFilterOutput
    float envelopeSign = 1.0f; // +1 or -1 by filterEnvelopePositive

    void readFrom (const EngineState& s) noexcept
    {
        oscillator.readFrom (s);
        attackTime = s.attackTime;
        decayTime = s.decayTime;
        releaseTime = s.releaseTime;
        sustainLevel = s.sustainLevel;
        engineOff = s.engineOff;
        vcaMode = s.vcaMode;
        mpeEnabled = s.mpeEnabled;
        filterEnvelopePositive = s.filterEnvelopePositive;
        portamentoMode = s.portamentoMode;
        keyTranspose = s.keyTranspose;
        unisonVoices = s.unisonVoices;
        benderRange = s.benderRange;
        pitchWheel = s.pitchWheel;
        benderToFilter = s.benderToFilter;
        modWheelToDco = s.modWheelToDco;
        modWheel = s.modWheel;
        dcoLfoAmount = s.dcoLfoAmount;
        lfoTriangle = s.lfoTriangle;
        lfoOutput = s.lfoOutput;
        lfoFilterOutput = s.lfoFilterOutput;
        fineTune = s.fineTune;
        octaveShift = s.octaveShift;
        unisonSpread = s.unisonSpread;
        unisonDetune = s.unisonDetune;
        velocityToEnvelope = s.velocityToEnvelope;
        filterEnvelopeAmount = s.filterEnvelopeAmount;
        filterLfoAmount = s.filterLfoAmount;
        filterKeyFollow = s.filterKeyFollow;
        filterCutoff = s.filterCutoff;
        resonance = s.resonance;
        velocityToVolume = s.velocityToVolume;

        bendTarget = benderRange * pitchWheel;
        wheelVibrato = modWheelToDco * lfoTriangle;
        lfoVibrato = dcoLfoAmount * lfoOutput;
        transpose = (float) keyTranspose;
        lfoCutoff = filterLfoAmount * lfoFilterOutput;
        envelopeSign = filterEnvelopePositive ? 1.0f : -1.0f;
    }
};
