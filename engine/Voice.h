#pragma once

#include <cstdint>

#include "engine/Envelope.h"
#include "engine/GateRamp.h"
#include "engine/Glide.h"
#include "engine/LadderCore.h"
#include "engine/OscillatorBank.h"
#include "engine/ParameterSmoother.h"
#include "engine/VoiceFilterBank.h"
#include "engine/VoiceLanes.h"
#include "engine/VoiceParameters.h"

struct EngineState;
class MpeNoteState;
class VoiceTuning;

/** One of the 12 sound generators: main and unison oscillators, two filters, envelope, gate ramp,
    glide and smoothers, with small random deviations of its own and a shared calibration set. */
class Voice
{
public:
    static constexpr int numUnisonOscillators = 7;

    /** Builds voice number index (0..11) for a rate; draws its drift factors. Its two filters run
        in the bank's slots index (left) and index + 12 (right). */
    Voice (int index, float sampleRate, EngineState& state, OscillatorBank& oscillators, VoiceFilterBank& filters, VoiceLanes& amplifiers) noexcept;

    void setSampleRate (float rate) noexcept;

    void noteOn (int channel, int note, int noteStateIndex, bool legato, float velocity) noexcept;

    /** A voice's part of a sample: envelope, pitch, gate ramp and filter control; the oscillators
        are queued in the oscillator bank, and the voice marked sounding in the lanes (which then
        mix, filter and amplify every voice side by side). Returns whether the note is held (gate
        or pedal). */
    bool beginSample (const VoiceParameters& parameters, int row) noexcept;

    /** Nothing to compute: not held, envelope idle and silent (a sample would change nothing). */
    bool isDormant() const noexcept { return ! gate && ! sustained && envelope.state == Envelope::idle && gateRamp.isSilent(); }

    /** Silent: nothing more will sound until the next fresh start. */
    bool isSilent() const noexcept { return gateRamp.isSilent(); }

    /** Asks the tuning client again for the note's retuning (once per block; a note start asks too). */
    void refreshRetuning() noexcept;

    /** Releases the note (gate off) and clears the calibration highlight. */
    void release() noexcept;

    /** Replaces the drift factors (tests pin them to 1 so renders repeat exactly). */
    void setDrift (float pitch, float attack, float decay, float release) noexcept;

    bool gate = false;
    bool sustained = false;

    int getNote() const noexcept { return note; }
    int getChannel() const noexcept { return channel; }
    float getPressure() const noexcept { return pressure; }
    void setPressure (float value) noexcept { pressure = value; }
    float getGlidePitch() const noexcept { return glide.glidePitch; }
    float getGateRampLevel() const noexcept { return gateRamp.level; }
    const Envelope& getEnvelope() const noexcept { return envelope; }
    VoiceTuning& getTuning() noexcept { return tuning; }

private:
    template <typename State>
    float cutoffTarget (const State& state) const noexcept;

    static OscillatorBank& seeded (OscillatorBank& bank, int voice) noexcept
    {
        bank.seedVoice (voice);
        return bank;
    }

    // Seeded first: every voice draws in the same order as ever.
    OscillatorBank& oscillators; // this voice's main and seven unison oscillators
    int voiceIndex;
    Envelope envelope;
    GateRamp gateRamp;
    Glide glide;
    // The filters' jitter seeds, drawn here so every voice draws in the same order as ever; the
    // filters themselves live in the bank.
    std::uint32_t filterSeedLeft = LadderCore::drawSeed();
    std::uint32_t filterSeedRight = LadderCore::drawSeed();
    VoiceFilterBank& filters;
    int slotLeft, slotRight;
    VoiceLanes& amplifiers; // this voice's amplifier is lane voiceIndex
    float& velocity;
    float& pressure;
    ParameterSmoother cutoffSmoother{ 1000.0f };
    ParameterSmoother bendSmoother{ 1000.0f };
    float notePitch = 60.0f;
    float retuning = 0.0f;
    float driftPitch = 1.0f, driftAttack = 1.0f, driftDecay = 1.0f, driftRelease = 1.0f;
    EngineState& engineState;
    VoiceTuning& tuning;
    int channel = 0;
    int note = 60;
    MpeNoteState* noteState;
};
