/*
 * A voice keeps most of its per-sample state in shared lanes indexed by its voice number, with
 * left and right filter slots in a shared filter bank. Construction seeds both filter slots, sets
 * default lane values, resets the voice for the sample rate and draws four small random drift
 * factors. noteOn picks the voice's MPE note state, resets a silent voice from scratch, and
 * derives a target pitch. The portamento mode then decides whether that pitch is jumped to or
 * glided to, and whether the envelope retriggers. release only drops the gate and the tuning flag.
 */
#include "engine/Voice.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "engine/EngineState.h"
#include "engine/KivRandom.h"
#include "engine/VoiceFilterBank.h"

Voice::Voice (int index, float rate, EngineState& state, OscillatorBank& oscillatorBank, VoiceFilterBank& filterBank, VoiceLanes& voiceLanes) noexcept
    : oscillators (seeded (oscillatorBank, index)),
      voiceIndex (index),
      filters (filterBank),
      slotLeft (index),
      slotRight (VoiceFilterBank::rightSlot (index)),
      lanes (voiceLanes),
      velocity (voiceLanes.velocity[index]),
      pressure (voiceLanes.pressure[index]),
      engineState (state),
      tuning (state.voiceTunings.forVoice (index)),
      noteState (&(*state.mpeNotes)[60])
{
    filters.seed (slotLeft, filterSeedLeft);
    filters.seed (slotRight, filterSeedRight);
    lanes.glidePitch[index] = 42.0f;
    lanes.glideStep[index] = 0.0f;
    lanes.notePitch[index] = 60.0f;
    lanes.retuning[index] = 0.0f;
    setSampleRate (rate);
    // One draw after another, in this order (arguments would be drawn in any order).
    const float pitch = 0.999955f + (float) KivRandom::next() * 2.7466658e-9f;
    const float attack = 0.95f + (float) KivRandom::next() * 3.051851e-6f;
    const float decay = 0.9f + (float) KivRandom::next() * 6.103702e-6f;
    const float releaseDrift = 0.85f + (float) KivRandom::next() * 9.155553e-6f;
    setDrift (pitch, attack, decay, releaseDrift);
}

void Voice::setDrift (float pitch, float attack, float decay, float releaseFactor) noexcept
{
    lanes.driftPitch[voiceIndex] = pitch;
    lanes.driftAttack[voiceIndex] = attack;
    lanes.driftDecay[voiceIndex] = decay;
    lanes.driftRelease[voiceIndex] = releaseFactor;
}

void Voice::setSampleRate (float rate) noexcept
{
    // A voice that was sounding starts its note again at the new rate; one that was not stays
    // silent. Marked as starting, it would look taken to the allocator (a chord on the next sample
    // would pile onto one voice) and the pedal would hold it as a note nobody played.
    const bool sounding = ! isSilent();
    oscillators.setSampleRate (rate);
    oscillators.resetForNote (voiceIndex);
    filters.setSampleRate (rate);
    filters.clear (slotLeft);
    filters.clear (slotRight);
    lanes.setSampleRate (rate);
    lanes.envelopeState[voiceIndex] = sounding ? Envelope::attack : Envelope::idle;
    lanes.envelopeLevel[voiceIndex] = 0.0;
    lanes.rampLevel[voiceIndex] = 0.0f;
    lanes.rampActive[voiceIndex] = sounding ? 1 : 0;
    lanes.cutoff[voiceIndex] = 0.0f;
    lanes.bend[voiceIndex] = 0.0f;
    lanes.gain[voiceIndex] = 0.0f;
    // A voice whose gain follows MPE gets the longer gain time, 800 rather than 4.
    lanes.setGainTime (voiceIndex, lanes.gainForMpe[voiceIndex] != 0 ? 800.0f : 4.0f);
}

void Voice::refreshRetuning() noexcept
{
    // A silent voice keeps its old retuning, and noteOn writes a fresh one when the voice starts
    // again.
    if (! isSilent())
        lanes.retuning[voiceIndex] = engineState.tuningTable.retuningOf (note);
}

void Voice::release() noexcept
{
    gate = false;
    tuning.active = false;
}

template <typename State>
float Voice::cutoffTarget (const State& state) const noexcept
{
    // The filter target is the note's blended expression, plus pressure and pitch wheel when MPE
    // is off, scaled by bender-to-filter and added to the base cutoff.
    float bend = blend (*noteState, noteState->getSettings().crossfade1);
    if (! state.mpeEnabled)
        bend += pressure + state.pitchWheel;
    return bend * state.benderToFilter + state.filterCutoff;
}

void Voice::noteOn (int newChannel, int newNote, int noteStateIndex, bool legato, float v) noexcept
{
    auto& notes = *engineState.mpeNotes;
    // The index is clamped, so an out-of-range index picks the first or last note state rather
    // than reading past the array.
    noteState = &notes[(std::size_t) std::clamp (noteStateIndex, 0, (int) notes.size() - 1)];
    expressionResting = false;
    channel = newChannel;
    const int i = voiceIndex;

    // Only a silent voice resets its oscillators, filter slots, cutoff, velocity and bend, so a
    // voice that is still sounding carries them into the new note.
    if (isSilent())
    {
        lanes.rampActive[i] = 1;
        oscillators.resetForNote (i);
        const float resonance = engineState.resonance;
        filters.resetForNote (slotLeft, resonance);
        filters.resetForNote (slotRight, resonance);
        lanes.cutoff[i] = engineState.filterCutoff;
        velocity = v;
        lanes.bend[i] = engineState.benderRange * engineState.pitchWheel;
        lanes.snapVolume[i] = 1;
        lanes.envelopeState[i] = Envelope::attack;
    }

    const auto& tuningTable = engineState.tuningTable;
    const float notePitch = tuningTable.pitchOf (newNote);
    const float retuning = tuningTable.retuningOf (newNote);
    lanes.notePitch[i] = notePitch;
    lanes.retuning[i] = retuning;
    // The target is the table pitch plus the client retuning plus the note's own pitch offset. For
    // example, note 69 with a retuning of 0.5 and an offset of 0 gives 69.5. A non-finite sum
    // falls back to the table pitch alone.
    float target = notePitch + retuning + noteState->getPitch();
    if (! std::isfinite (target))
        target = notePitch;
    const bool held = isHeld();
    float& glidePitch = lanes.glidePitch[i];

    switch ((int) engineState.portamentoMode)
    {
        // Mode 0 jumps straight to the target and always retriggers the envelope, velocity and
        // cutoff.
        case 0:
            lanes.envelopeState[i] = Envelope::attack;
            glidePitch = target;
            velocity = v;
            lanes.cutoff[i] = cutoffTarget (engineState);
            break;

        default:
            // In mode 1 a note with nothing held jumps, and any other nonzero mode glides from the
            // previous pitch.
            if ((int) engineState.portamentoMode == 1 && ! held)
                glidePitch = target;

            // Envelope and velocity are kept only for a legato note over a held one with the
            // arpeggiator off.
            if (! (held && ! engineState.arpEnabled && legato))
            {
                lanes.envelopeState[i] = Envelope::attack;
                velocity = v;
            }

            {
                // With t = (0.11 - 0.1p)^2, p = 1 gives a step near 0.0001 and p = 0 gives about
                // 0.0178. Time scaling multiplies the step by 0.05 per semitone of distance, so 12
                // semitones gives 0.6. At 88200 Hz the step is halved.
                const float timeFactor = engineState.portamentoTimeEnabled ? std::abs (glidePitch - target) * 0.05f : 1.0f;
                const float p = engineState.portamentoIntensity;
                const float t = (0.11f - 0.1f * p) * (0.11f - 0.1f * p);
                lanes.glideStep[i] = (10000.0f * t * t * t + 0.0001f) * timeFactor / (lanes.sampleRate / 44100.0f);
            }
            break;
    }

    // These are set after the isHeld() check above, so that check saw the voice as it was before
    // this note.
    gate = true;
    note = newNote;
    tuning.active = true;
}
