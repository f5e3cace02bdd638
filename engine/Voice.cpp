#include "engine/Voice.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "engine/EngineState.h"
#include "engine/KivRandom.h"
#include "engine/VoiceFilterBank.h"

namespace
{
float blend (const MpeNoteState& s, float crossfade) noexcept
{
    const float p = s.getPressure();
    return p + (s.getTimbre() - p) * crossfade;
}
} // namespace

Voice::Voice (int index, float rate, EngineState& state, OscillatorBank& oscillatorBank, VoiceFilterBank& filterBank, VoiceLanes& amplifierLanes) noexcept
    : oscillators (seeded (oscillatorBank, index)),
      voiceIndex (index),
      filters (filterBank),
      slotLeft (index),
      slotRight (VoiceFilterBank::rightSlot (index)),
      amplifiers (amplifierLanes),
      velocity (amplifierLanes.velocity[index]),
      pressure (amplifierLanes.pressure[index]),
      engineState (state),
      tuning (state.voiceTunings.forVoice (index)),
      noteState (&(*state.mpeNotes)[60])
{
    filters.seed (slotLeft, filterSeedLeft);
    filters.seed (slotRight, filterSeedRight);
    setSampleRate (rate);
    driftPitch = 0.999955f + (float) KivRandom::next() * 2.7466658e-9f;
    driftAttack = 0.95f + (float) KivRandom::next() * 3.051851e-6f;
    driftDecay = 0.9f + (float) KivRandom::next() * 6.103702e-6f;
    driftRelease = 0.85f + (float) KivRandom::next() * 9.155553e-6f;
}

void Voice::setDrift (float pitch, float attack, float decay, float releaseFactor) noexcept
{
    driftPitch = pitch;
    driftAttack = attack;
    driftDecay = decay;
    driftRelease = releaseFactor;
}

void Voice::setSampleRate (float rate) noexcept
{
    oscillators.setSampleRate (rate);
    oscillators.resetForNote (voiceIndex);
    filters.setSampleRate (rate);
    filters.clear (slotLeft);
    filters.clear (slotRight);
    envelope.setSampleRate (rate);
    gateRamp.setSampleRate (rate);
    glide.setSampleRate (rate);
    cutoffSmoother.setSampleRate (rate);
    amplifiers.sampleRate = rate;
    amplifiers.gain[voiceIndex] = 0.0f;
    amplifiers.setGainTime (voiceIndex, amplifiers.gainForMpe[voiceIndex] != 0 ? 800.0f : 4.0f);
    bendSmoother.setSampleRate (rate);
}

void Voice::refreshRetuning() noexcept
{
    if (! gateRamp.isSilent())
        retuning = engineState.tuningTable.retuningOf (note);
}

void Voice::release() noexcept
{
    gate = false;
    tuning.active = false;
}

template <typename State>
float Voice::cutoffTarget (const State& state) const noexcept
{
    float bend = blend (*noteState, noteState->getSettings().crossfade1);
    if (! state.mpeEnabled)
        bend += pressure + state.pitchWheel;
    return bend * state.benderToFilter + state.filterCutoff;
}

void Voice::noteOn (int newChannel, int newNote, int noteStateIndex, bool legato, float v) noexcept
{
    auto& notes = *engineState.mpeNotes;
    noteState = &notes[(std::size_t) std::clamp (noteStateIndex, 0, (int) notes.size() - 1)];
    channel = newChannel;

    if (gateRamp.isSilent())
    {
        gateRamp.active = true;
        oscillators.resetForNote (voiceIndex);
        const float resonance = engineState.resonance;
        filters.resetForNote (slotLeft, resonance);
        filters.resetForNote (slotRight, resonance);
        cutoffSmoother.value = engineState.filterCutoff;
        velocity = v;
        bendSmoother.value = engineState.benderRange * engineState.pitchWheel;
        amplifiers.snapVolume[voiceIndex] = 1;
        envelope.state = Envelope::attack;
    }

    const auto& tuningTable = engineState.tuningTable;
    notePitch = tuningTable.pitchOf (newNote);
    retuning = tuningTable.retuningOf (newNote);
    float target = notePitch + retuning + noteState->getPitch();
    if (! std::isfinite (target))
        target = notePitch;
    const bool held = gate || sustained;

    switch ((int) engineState.portamentoMode)
    {
        case 0:
            envelope.state = Envelope::attack;
            glide.glidePitch = target;
            velocity = v;
            cutoffSmoother.value = cutoffTarget (engineState);
            break;

        default:
            if ((int) engineState.portamentoMode == 1 && ! held)
                glide.glidePitch = target;

            if (! (held && ! engineState.arpEnabled && legato))
            {
                envelope.state = Envelope::attack;
                velocity = v;
            }

            glide.timeFactor = engineState.portamentoTimeEnabled ? std::abs (glide.glidePitch - target) * 0.05f : 1.0f;
            {
                const float p = engineState.portamentoIntensity;
                const float t = (0.11f - 0.1f * p) * (0.11f - 0.1f * p);
                glide.step = (10000.0f * t * t * t + 0.0001f) * glide.timeFactor / glide.rateScale;
            }
            break;
    }

    gate = true;
    note = newNote;
    tuning.active = true;
}

bool Voice::beginSample (const VoiceParameters& state, int row) noexcept
{
    const bool held = gate || sustained;

    float e = 0.0f;
    if (held || envelope.state != Envelope::idle)
    {
        e = envelope.step ([&]
                           { return driftAttack * state.attackTime * tuning.attackFactor; },
                           [&]
                           { return driftDecay * state.decayTime * tuning.decayFactor; },
                           [&]
                           { return driftRelease * state.releaseTime * tuning.releaseFactor; },
                           state.sustainLevel,
                           held);
    }

    if (gateRamp.isSilent() || state.engineOff)
        return held;

    noteState->advance();

    // Pitch in semitones.
    const float retune = retuning;
    float target = retune + notePitch + noteState->getPitch();
    if (! std::isfinite (target))
        target = notePitch;

    if ((int) state.portamentoMode == 0 || ! std::isfinite (glide.glidePitch))
        glide.glidePitch = target;
    else
        glide.moveTowards (target);

    bendSmoother.stepTowards (state.bendTarget);
    const float base = (glide.glidePitch + bendSmoother.value + tuning.detuneOffset) * driftPitch;

    const auto& settings = noteState->getSettings();
    const float x2 = blend (*noteState, settings.crossfade2);
    const float vibrato = 6.0f * (state.wheelVibrato * (x2 + state.modWheel + pressure) + state.lfoVibrato);
    float pitch = base + state.fineTune + state.octaveShift + state.transpose + vibrato;
    if (! std::isfinite (pitch))
        pitch = 60.0f;

    // The oscillators of every sounding voice are queued and run at once.
    amplifiers.pitch[voiceIndex] = pitch;
    amplifiers.pulseWidth[voiceIndex] = OscillatorBank::pulseWidth (e, state.oscillator);

    // Gate ramp.
    if (! state.vcaMode)
    {
        gateRamp.active = held;
        gateRamp.level = gateRamp.active ? std::min (gateRamp.level + gateRamp.riseStep, 1.0f)
                                         : std::max (gateRamp.level - gateRamp.fallStep, 0.0f);
    }
    else
    {
        gateRamp.active = envelope.state != Envelope::idle;
        gateRamp.level = gateRamp.active ? 1.0f : std::max (gateRamp.level - gateRamp.fallStep, 0.0f);
    }

    // Filter cutoff control (here, so every read of the note's expression follows this voice's
    // own step of it, as when two voices share a note).
    cutoffSmoother.stepTowards (cutoffTarget (state));
    const float envelopeAmount = state.envelopeSign * ((state.velocityToEnvelope * velocity + state.filterEnvelopeAmount) * e);
    const float cv = cutoffSmoother.value + tuning.cutoffOffset + state.lfoCutoff
        + state.filterKeyFollow * (glide.glidePitch - 60.0f) / 180.0f + envelopeAmount;
    // A non-finite control value must never reach the ladder's states.
    amplifiers.cv[voiceIndex] = std::isfinite (cv) ? cv : 0.0f;
    amplifiers.sounding |= 1u << voiceIndex;
    amplifiers.envelope[row][voiceIndex] = e;
    amplifiers.expression[row][voiceIndex] = x2;
    amplifiers.ramp[row][voiceIndex] = gateRamp.level;
    const auto gains = tuning.panGains.load();
    amplifiers.panLeft[row][voiceIndex] = gains.left;
    amplifiers.panRight[row][voiceIndex] = gains.right;
    return held;
}
