#pragma once

#include <cstdint>

#include "engine/Envelope.h"
#include "engine/LadderCore.h"
#include "engine/OscillatorBank.h"
#include "engine/VoiceFilterBank.h"
#include "engine/VoiceLanes.h"
#include "engine/VoiceParameters.h"

#include "engine/VoiceTuning.h"
#include "processor/MpeNoteState.h"

struct EngineState;

/** One of the 12 sound generators: main and unison oscillators, two filters, envelope, gate ramp,
    glide and smoothers, with small random deviations of its own and a shared calibration set. Its
    per-sample state lives in lane voiceIndex of the banks and lanes, so all voices run side by
    side; the voice itself starts and releases notes and steps its note's expression. */
class Voice
{
public:
    static constexpr int numUnisonOscillators = 7;

    /** Builds voice number index (0..11) for a rate; draws its drift factors. Its two filters run
        in the bank's slots index (left) and index + 12 (right). */
    Voice (int index, float sampleRate, EngineState& state, OscillatorBank& oscillators, VoiceFilterBank& filters, VoiceLanes& lanes) noexcept;

    void setSampleRate (float rate) noexcept;

    void noteOn (int channel, int note, int noteStateIndex, bool legato, float velocity) noexcept;

    /** Start of a run (the voice manager calls it once per run): takes the calibration for the
        samples that follow, and reads the note's expression if it is at rest. */
    void beginRun() noexcept
    {
        VoiceLanes& l = lanes;
        const int i = voiceIndex;
        const VoiceTuning& t = tuning;
        l.attackFactor[i] = t.attackFactor;
        l.decayFactor[i] = t.decayFactor;
        l.releaseFactor[i] = t.releaseFactor;
        l.detuneOffset[i] = t.detuneOffset;
        l.cutoffOffset[i] = t.cutoffOffset;
        const auto gains = t.panGains.load();
        l.panLeft[i] = gains.left;
        l.panRight[i] = gains.right;

        // Targets change only between runs, so a note's expression at rest now stays at rest for
        // the run (a note start inside it clears this): its values are read once, not stepped.
        expressionResting = noteState->isAtRest();
        if (expressionResting)
            restingExpression = readExpression();
    }

    /** The voice's own part of a sample, before the lanes run every voice's control side by side:
        when it runs (ramp not silent, engine on), its note's expression stepped and read. Returns
        whether it runs. */
    bool prepareSample (const VoiceParameters& parameters, int row) noexcept
    {
        if (isSilent() || parameters.engineOff)
            return false;

        // Every read of the note's expression follows this voice's own step of it, as when two
        // voices share a note.
        if (! expressionResting)
            noteState->advance();
        lanes.expression[row][voiceIndex] = expressionResting ? restingExpression : readExpression();
        return true;
    }

    /** The gate or the pedal holds the note. */
    bool isHeld() const noexcept { return gate || sustained; }

    /** Nothing to compute: not held, envelope idle and silent (a sample would change nothing). */
    bool isDormant() const noexcept { return ! isHeld() && lanes.envelopeState[voiceIndex] == Envelope::idle && isSilent(); }

    /** Silent: nothing more will sound until the next fresh start. */
    bool isSilent() const noexcept { return lanes.rampActive[voiceIndex] == 0 && lanes.rampLevel[voiceIndex] <= 0.0f; }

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
    float getGlidePitch() const noexcept { return lanes.glidePitch[voiceIndex]; }
    float getGateRampLevel() const noexcept { return lanes.rampLevel[voiceIndex]; }

    /** The envelope's phase and level as the lanes hold them. */
    Envelope getEnvelope() const noexcept
    {
        Envelope e;
        e.state = (int) lanes.envelopeState[voiceIndex];
        e.level = lanes.envelopeLevel[voiceIndex];
        return e;
    }
    VoiceTuning& getTuning() noexcept { return tuning; }

private:
    /** The note's pressure crossfaded towards its timbre. */
    static float blend (const MpeNoteState& s, float crossfade) noexcept
    {
        const float p = s.getPressure();
        return p + (s.getTimbre() - p) * crossfade;
    }

    /** The note's pitch bend and cutoff expression into the lanes; returns its level expression. */
    float readExpression() noexcept
    {
        const MpeNoteState& s = *noteState;
        const auto& settings = s.getSettings();
        lanes.notePitchBend[voiceIndex] = s.getPitch();
        lanes.cutoffExpression[voiceIndex] = blend (s, settings.crossfade1);
        return blend (s, settings.crossfade2);
    }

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
    // The filters' jitter seeds, drawn here so every voice draws in the same order as ever; the
    // filters themselves live in the bank.
    std::uint32_t filterSeedLeft = LadderCore::drawSeed();
    std::uint32_t filterSeedRight = LadderCore::drawSeed();
    VoiceFilterBank& filters;
    int slotLeft, slotRight;
    VoiceLanes& lanes; // this voice's control and amplifier state is lane voiceIndex
    float& velocity;
    float& pressure;
    EngineState& engineState;
    VoiceTuning& tuning;
    int channel = 0;
    int note = 60;
    MpeNoteState* noteState;
    bool expressionResting = false; // for this run, or until a note starts
    float restingExpression = 0.0f;
};
