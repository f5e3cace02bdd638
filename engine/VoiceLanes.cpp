// Compiled once per SIMD target; the processor picks the widest it has at run time.
#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this file again once for each SIMD target, so this must name this
// file's own path.
#define HWY_TARGET_INCLUDE "engine/VoiceLanes.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "engine/VoiceLanes.h"

#include <cstring>

#include "engine/Envelope.h"
#include "engine/SimdMath-inl.h"

#ifndef LUMORA_VOICE_LANES_ONCE
    #define LUMORA_VOICE_LANES_ONCE
namespace lumora_voice_lanes
{
// The arguments of one row's Amplify call, gathered into one struct so each dispatched target
// takes a single reference.
struct Job
{
    VoiceLanes* lanes;
    // Amplify reads lane i at filtered + i and, when stereo, at filtered +
    // VoiceFilterBank::rightSlot (i), which is i + 12.
    const float* filtered; // the filter bank's row: slot v left, slot v + 12 right
    int row;
    bool mpe, vcaMode, stereo;
    float velocityToVolume;
    // These are used only for lanes whose gainForMpe differs from the current mode. Those lanes
    // restart their gain from zero with this weight and norm.
    float mpeWeight, mpeNorm; // the follower's weight and norm for a change to the current mode
    float* left;
    float* right;
};

// The arguments of one row's Control call; each mask holds one bit per voice, bit v for voice v.
struct ControlJob
{
    VoiceLanes* lanes;
    const VoiceParameters* parameters;
    int row;
    std::uint32_t awake, held, running;
};

// The arguments of one row's Mix call. Left and right receive one lane per voice.
struct MixJob
{
    const float* oscillators; // lane j * 12 + v: oscillator j of voice v
    std::uint32_t sounding;
    bool stereo;
    int count;
    float spread;
    float* left;
    float* right;
};
} // namespace lumora_voice_lanes
#endif

// Everything up to HWY_AFTER_NAMESPACE is compiled with the current target's instruction
// attributes.
HWY_BEFORE_NAMESPACE();
namespace lumora_voice_lanes
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;
using lumora_simd::HWY_NAMESPACE::bitsMask;
using lumora_simd::HWY_NAMESPACE::maskBits;

/** The same operations, lane by lane, as a voice's amplifier: gain follower (reset on a change
    of mode, jump at a fresh note), gate or envelope level, ramp and calibration pan. */
static void Amplify (const Job& job)
{
    const hn::ScalableTag<float> df;
    // Integer lanes of the same count as the float lanes, for the int32 flag arrays gainForMpe and
    // snapVolume.
    const hn::RebindToSigned<decltype (df)> di;
    using VF = hn::Vec<decltype (df)>;
    auto& L = *job.lanes;
    const int r = job.row;
    const VF zero = hn::Zero (df);
    // With velocityToVolume w, g = w * velocity + (1 - w) and target = 2w * pressure + g. For
    // example, w 0.5, velocity 0.8 and pressure 0.1 give g 0.9 and target 1.0.
    const VF w = hn::Set (df, job.velocityToVolume);
    const VF oneMinusW = hn::Set (df, 1.0f - job.velocityToVolume);
    const VF twoW = hn::Set (df, 2.0f * job.velocityToVolume);
    const auto mpeNow = hn::Set (di, job.mpe ? 1 : 0);

    for (int i = 0; i < VoiceLanes::width; i += (int) hn::Lanes (df))
    {
        // Only lanes whose filters ran in this row take part; a vector with none of them is
        // skipped and keeps its state.
        const auto active = bitsMask (df, L.filtering[r], i);
        if (hn::AllFalse (df, active))
            continue;

        VF filteredLeft = hn::LoadU (df, job.filtered + i);
        // In mono the right input stays zero, and outRight later reuses outLeft instead.
        VF filteredRight = job.stereo ? hn::LoadU (df, job.filtered + VoiceFilterBank::rightSlot (i)) : zero;

        VF value = hn::Load (df, L.gain + i);
        VF weight = hn::Load (df, L.gainWeight + i);
        VF norm = hn::Load (df, L.gainNorm + i);
        const auto forMpe = hn::Load (di, L.gainForMpe + i);
        // An active lane whose follower was last set for the other mode restarts at zero with the
        // current mode's weight and norm.
        const auto flip = hn::And (hn::RebindMask (df, hn::Ne (forMpe, mpeNow)), active);
        value = hn::IfThenElse (flip, zero, value);
        weight = hn::IfThenElse (flip, hn::Set (df, job.mpeWeight), weight);
        norm = hn::IfThenElse (flip, hn::Set (df, job.mpeNorm), norm);

        // Under MPE the row's note expression replaces the note's velocity as the gain's source.
        const VF g = hn::Add (hn::Mul (w, job.mpe ? hn::Load (df, L.expression[r] + i) : hn::Load (df, L.velocity + i)), oneMinusW);
        const auto snapFlags = hn::Load (di, L.snapVolume + i);
        // At a fresh note the gain jumps to g before this sample's follow step, instead of rising
        // from its old value.
        const auto snap = hn::And (hn::RebindMask (df, hn::Ne (snapFlags, hn::Zero (di))), active);
        value = hn::IfThenElse (snap, g, value);

        if (job.vcaMode)
        {
            // In VCA mode the envelope level of this row scales the filter outputs.
            const VF e = hn::Load (df, L.envelope[r] + i);
            filteredLeft = hn::Mul (filteredLeft, e);
            filteredRight = hn::Mul (filteredRight, e);
        }

        const VF target = hn::Add (hn::Mul (twoW, hn::Load (df, L.pressure + i)), g);
        // The one-pole step is value = (value * weight + target) / (weight + 1). With weight 4
        // (norm 0.2), a value of 0 and a target of 1 give 0.2. Within 1e-7 of the target the value
        // is left unchanged.
        const auto moves = hn::Gt (hn::Abs (hn::Sub (target, value)), hn::Set (df, 1e-7f));
        value = hn::IfThenElse (moves, hn::Mul (hn::Add (hn::Mul (value, weight), target), norm), value);

        const VF ramp = hn::Load (df, L.ramp[r] + i);
        const VF outLeft = hn::Mul (hn::Mul (filteredLeft, value), ramp);
        const VF outRight = job.stereo ? hn::Mul (hn::Mul (filteredRight, ramp), value) : outLeft;
        // Lanes that did not filter output zero, as the amplify call promises.
        hn::Store (hn::IfThenElse (active, hn::Mul (outLeft, hn::Load (df, L.panLeft + i)), zero), df, job.left + i);
        hn::Store (hn::IfThenElse (active, hn::Mul (outRight, hn::Load (df, L.panRight + i)), zero), df, job.right + i);

        const auto activeI = hn::RebindMask (di, active);
        // Only active lanes write back their follower state; the other voices keep theirs for a
        // later row.
        hn::Store (hn::IfThenElse (active, value, hn::Load (df, L.gain + i)), df, L.gain + i);
        hn::Store (hn::IfThenElse (active, weight, hn::Load (df, L.gainWeight + i)), df, L.gainWeight + i);
        hn::Store (hn::IfThenElse (active, norm, hn::Load (df, L.gainNorm + i)), df, L.gainNorm + i);
        // The mode is recorded and the snap flag consumed, so the next sample neither flips nor
        // snaps again.
        hn::Store (hn::IfThenElse (activeI, mpeNow, forMpe), di, L.gainForMpe + i);
        hn::Store (hn::IfThenElse (activeI, hn::Zero (di), snapFlags), di, L.snapVolume + i);
    }
}
/** The same operations, lane by lane, as each voice's envelope step (one division, whichever
    phase runs) and then its pitch, gate ramp and cutoff control. Lanes outside the masks keep
    their state. */
static void Control (const ControlJob& job)
{
    auto& L = *job.lanes;
    const auto& p = *job.parameters;
    const int r = job.row;
    // Each lane's envelope level for this sample; lanes that did not step stay zero.
    alignas (64) float envelope[VoiceLanes::width] = {};
    std::uint32_t envelopeRuns = 0; // lanes whose envelope is not idle after the step

    {
        // Envelope levels run in double lanes. df is a float tag with the same lane count, so the
        // float time products can be promoted lane for lane.
        const hn::ScalableTag<double> dd;
        const hn::Rebind<float, decltype (dd)> df;
        const hn::RebindToSigned<decltype (dd)> di;
        using VD = hn::Vec<decltype (dd)>;
        const auto attackState = hn::Set (di, Envelope::attack);
        const auto decayState = hn::Set (di, Envelope::decaySustain);
        const auto releaseState = hn::Set (di, Envelope::release);
        const auto idleState = hn::Set (di, Envelope::idle);
        const auto timeScale = hn::Set (df, L.envelopeTimeScale);
        const VD one = hn::Set (dd, 1.0);
        const VD zero = hn::Zero (dd);
        const VD sustain = hn::Set (dd, (double) p.sustainLevel);
        const VD sustainFloor = hn::Set (dd, (double) p.sustainLevel - 0.01);

        for (int i = 0; i < VoiceLanes::width; i += (int) hn::Lanes (dd))
        {
            auto state = hn::Load (di, L.envelopeState + i);
            const auto awake = bitsMask (dd, job.awake, i);
            const auto held = bitsMask (dd, job.held, i);
            // An idle envelope of a voice not held stays as it is.
            const auto steps = hn::And (awake, hn::Or (held, hn::RebindMask (dd, hn::Ne (state, idleState))));
            if (hn::AllFalse (dd, steps))
            {
                envelopeRuns |= maskBits (dd, hn::RebindMask (dd, hn::Ne (state, idleState))) << i;
                continue;
            }
            // A stepping lane whose voice is no longer held enters release from whatever phase it
            // was in.
            state = hn::IfThenElse (hn::RebindMask (di, hn::AndNot (held, steps)), releaseState, state);
            VD level = hn::Load (dd, L.envelopeLevel + i);

            // Each phase's time constant is (drift * time * factor * scale + offset) *
            // envelopeTimeScale. It is computed in float and then widened to double.
            const auto product = [&] (const float* drift, float time, const float* factor, float scale, float offset)
            {
                const auto x = hn::Mul (hn::Mul (hn::Load (df, drift + i), hn::Set (df, time)), hn::Load (df, factor + i));
                return hn::PromoteTo (dd, hn::Mul (hn::Add (hn::Mul (x, hn::Set (df, scale)), hn::Set (df, offset)), timeScale));
            };
            const VD attackConstant = product (L.driftAttack, p.attackTime, L.attackFactor, 3.5f, 0.00098f);
            const VD decayConstant = product (L.driftDecay, p.decayTime, L.decayFactor, 1.4f, 0.000028f);
            const VD releaseConstant = product (L.driftRelease, p.releaseTime, L.releaseFactor, 4.0f, 0.0002f);

            const auto inAttack = hn::RebindMask (dd, hn::Eq (state, attackState));
            const auto inDecay = hn::RebindMask (dd, hn::Eq (state, decayState));
            const auto inRelease = hn::RebindMask (dd, hn::Eq (state, releaseState));

            // Decay runs 1.75 times slower at levels of 0.975 and above. Release uses half its
            // constant at levels of 0.15 and above, and 0.35 of it below.
            const VD attackC = hn::Mul (hn::Set (dd, 0.2), attackConstant);
            const VD decayC = hn::IfThenElse (hn::Lt (level, hn::Set (dd, 0.975)), decayConstant, hn::Mul (hn::Set (dd, 1.75), decayConstant));
            const auto high = hn::Ge (level, hn::Set (dd, 0.15));
            const VD releaseC = hn::Mul (hn::IfThenElse (high, hn::Set (dd, 0.5), hn::Set (dd, 0.35)), releaseConstant);

            // Each phase computes next = numerator / (c + 1). In attack the level heads toward
            // 1.4, so it crosses 1: c 9 at level 0.9 gives (8.1 + 1.4) / 10 = 0.95.
            VD c = hn::IfThenElse (inAttack, attackC, hn::IfThenElse (inDecay, decayC, releaseC));
            const VD releaseProduct = hn::Mul (releaseC, level);
            // Decay heads toward sustain - 0.01, so it passes sustain and clamps there. Release
            // below 0.15 subtracts 0.01, so it reaches zero: c 1 at level 0.1 gives 0.045.
            const VD numerator = hn::IfThenElse (inAttack, hn::Add (hn::Mul (attackC, level), hn::Set (dd, 1.4)),
                                                 hn::IfThenElse (inDecay, hn::Add (sustainFloor, hn::Mul (level, decayC)),
                                                                 hn::IfThenElse (high, releaseProduct, hn::Sub (releaseProduct, hn::Set (dd, 0.01)))));
            // A held lane that is idle steps without any phase, so its level does not move.
            const auto phase = hn::And (steps, hn::Or (inAttack, hn::Or (inDecay, inRelease)));
            VD next = hn::Div (numerator, hn::Add (c, one));

            // Reaching 1 in attack moves the lane to decay; the level keeps the value computed.
            state = hn::IfThenElse (hn::RebindMask (di, hn::And (inAttack, hn::Ge (next, one))), decayState, state);
            next = hn::IfThenElse (hn::And (inDecay, hn::Le (next, sustain)), sustain, next);
            // A release that reaches zero or below ends at exactly zero and turns idle.
            const auto ends = hn::And (inRelease, hn::Le (next, zero));
            state = hn::IfThenElse (hn::RebindMask (di, ends), idleState, state);
            next = hn::IfThenElse (ends, zero, next);

            level = hn::IfThenElse (phase, next, level);
            hn::Store (level, dd, L.envelopeLevel + i);
            hn::Store (hn::IfThenElse (hn::RebindMask (di, steps), state, hn::Load (di, L.envelopeState + i)), di, L.envelopeState + i);
            // The level is narrowed to float for the pitch, width, cutoff and amplifier steps.
            hn::Store (hn::DemoteTo (df, hn::IfThenElseZero (steps, level)), df, envelope + i);
            // The state is read back after its store, so envelopeRuns reflects this step's
            // transitions.
            envelopeRuns |= maskBits (dd, hn::RebindMask (dd, hn::Ne (hn::Load (di, L.envelopeState + i), idleState))) << i;
        }
    }

    // sounding is set even when no voice runs, so a later mix queues nothing stale.
    L.sounding = job.running;
    if (job.running == 0)
        return;

    const hn::ScalableTag<float> df;
    const hn::RebindToSigned<decltype (df)> di;
    using VF = hn::Vec<decltype (df)>;
    const VF zero = hn::Zero (df);
    const VF one = hn::Set (df, 1.0f);
    // Bend and cutoff share one follower, with a time of 1000 samples at 44.1 kHz.
    const VF weight = hn::Set (df, L.smootherWeight);
    const VF norm = hn::Set (df, L.smootherNorm);
    const VF tiny = hn::Set (df, 1e-7f);
    const VF bendTarget = hn::Set (df, p.bendTarget);
    const auto& o = p.oscillator;
    // Only the envelope mode's width differs by voice.
    const bool pulseWidthFollowsEnvelope = o.pulseOn && o.pwmAmount > 0.0f && o.pwmMode == 0;
    // Outside the envelope mode, every lane takes this single width, computed with envelope 0.
    const float fixedWidth = OscillatorBank::pulseWidth (0.0f, o);
    // This is the same one-pole step as the amplifier's gain, using the shared weight and norm.
    const auto follow = [&] (VF value, VF target) HWY_ATTR
    { return hn::IfThenElse (hn::Gt (hn::Abs (hn::Sub (target, value)), tiny), hn::Mul (hn::Add (hn::Mul (value, weight), target), norm), value); };

    for (int i = 0; i < VoiceLanes::width; i += (int) hn::Lanes (df))
    {
        const auto running = bitsMask (df, job.running, i);
        if (hn::AllFalse (df, running))
            continue;
        const auto held = bitsMask (df, job.held, i);
        // The running voices' lanes take the new values; the others keep theirs.
        const auto storeRunning = [&] (float* where, VF value) HWY_ATTR
        { hn::Store (hn::IfThenElse (running, value, hn::Load (df, where)), df, where); };
        // This is zero for lanes whose envelope did not step this sample.
        const VF e = hn::Load (df, envelope + i);

        // Pitch in semitones.
        const VF notePitch = hn::Load (df, L.notePitch + i);
        VF target = hn::Add (hn::Add (hn::Load (df, L.retuning + i), notePitch), hn::Load (df, L.notePitchBend + i));
        // A non-finite retuned target falls back to the plain note pitch.
        target = hn::IfThenElse (hn::IsFinite (target), target, notePitch);
        VF glide = hn::Load (df, L.glidePitch + i);
        // Without portamento the glide jumps straight to the target.
        if (p.portamentoMode == 0)
        {
            glide = target;
        }
        else
        {
            // The glide moves toward the target by glideStep and lands on it exactly. From 60 with
            // step 0.5 toward 61.2 it goes 60.5, 61.0, then 61.2. A non-finite glide restarts at
            // the target.
            const VF step = hn::Load (df, L.glideStep + i);
            const VF up = hn::Add (glide, step);
            const VF down = hn::Sub (glide, step);
            const VF moved = hn::IfThenElse (hn::Lt (glide, target), hn::IfThenElse (hn::Ge (up, target), target, up),
                                             hn::IfThenElse (hn::Gt (glide, target), hn::IfThenElse (hn::Le (down, target), target, down), glide));
            glide = hn::IfThenElse (hn::IsFinite (glide), moved, target);
        }

        const VF bend = follow (hn::Load (df, L.bend + i), bendTarget);
        // The drift factor scales the whole pitch, not an offset added to it.
        const VF base = hn::Mul (hn::Add (hn::Add (glide, bend), hn::Load (df, L.detuneOffset + i)), hn::Load (df, L.driftPitch + i));

        const VF pressure = hn::Load (df, L.pressure + i);
        const VF x2 = hn::Load (df, L.expression[r] + i);
        // Vibrato is 6 * (wheelVibrato * (expression + modWheel + pressure) + lfoVibrato).
        const VF vibrato = hn::Mul (hn::Set (df, 6.0f), hn::Add (hn::Mul (hn::Set (df, p.wheelVibrato), hn::Add (hn::Add (x2, hn::Set (df, p.modWheel)), pressure)), hn::Set (df, p.lfoVibrato)));
        VF pitch = hn::Add (hn::Add (hn::Add (hn::Add (base, hn::Set (df, p.fineTune)), hn::Set (df, p.octaveShift)), hn::Set (df, p.transpose)), vibrato);
        // A non-finite pitch falls back to 60.
        pitch = hn::IfThenElse (hn::IsFinite (pitch), pitch, hn::Set (df, 60.0f));
        storeRunning (L.pitch + i, pitch);

        // The width is 0.495 - 0.49 * e * pwmAmount, so e 1 and amount 1 narrow it to 0.005.
        const VF width = pulseWidthFollowsEnvelope
            ? hn::Sub (hn::Set (df, 0.495f), hn::Mul (hn::Mul (hn::Set (df, 0.49f), e), hn::Set (df, o.pwmAmount)))
            : hn::Set (df, fixedWidth);
        storeRunning (L.pulseWidth + i, width);

        // Gate ramp.
        VF ramp = hn::Load (df, L.rampLevel + i);
        // The falling ramp is floored at zero. At 44.1 kHz it takes about 69 samples to fall from
        // 1, and about 63 to rise.
        const VF falling = hn::Max (hn::Sub (ramp, hn::Set (df, L.rampFall)), zero);
        hn::Mask<decltype (df)> active;
        if (! p.vcaMode)
        {
            // Outside VCA mode the ramp rises while the key is held, capped at 1, and falls
            // otherwise.
            active = held;
            ramp = hn::IfThenElse (active, hn::Min (hn::Add (ramp, hn::Set (df, L.rampRise)), one), falling);
        }
        else
        {
            // In VCA mode the ramp is fully open while the envelope is not idle after this step.
            active = bitsMask (df, envelopeRuns, i);
            ramp = hn::IfThenElse (active, one, falling);
        }

        // Filter cutoff control.
        VF cutoffTarget = hn::Load (df, L.cutoffExpression + i);
        // Pressure and the pitch wheel join the cutoff target only when MPE is off. The sum is
        // then scaled by benderToFilter and offset by filterCutoff.
        if (! p.mpeEnabled)
            cutoffTarget = hn::Add (cutoffTarget, hn::Add (pressure, hn::Set (df, p.pitchWheel)));
        cutoffTarget = hn::Add (hn::Mul (cutoffTarget, hn::Set (df, p.benderToFilter)), hn::Set (df, p.filterCutoff));
        const VF cutoff = follow (hn::Load (df, L.cutoff + i), cutoffTarget);
        // The envelope's share is sign * (velocityToEnvelope * velocity + amount) * e.
        const VF envelopeAmount = hn::Mul (hn::Set (df, p.envelopeSign),
                                           hn::Mul (hn::Add (hn::Mul (hn::Set (df, p.velocityToEnvelope), hn::Load (df, L.velocity + i)), hn::Set (df, p.filterEnvelopeAmount)), e));
        // One cutoff unit is 180 semitones, so full key follow moves the cutoff with the glide
        // pitch. A glide of 72 adds 12 / 180, one octave.
        const VF keyFollow = hn::Div (hn::Mul (hn::Set (df, p.filterKeyFollow), hn::Sub (glide, hn::Set (df, 60.0f))), hn::Set (df, 180.0f));
        const VF cv = hn::Add (hn::Add (hn::Add (hn::Add (cutoff, hn::Load (df, L.cutoffOffset + i)), hn::Set (df, p.lfoCutoff)), keyFollow), envelopeAmount);
        // A non-finite control value must never reach the ladder's states.
        storeRunning (L.cv + i, hn::IfThenElse (hn::IsFinite (cv), cv, zero));

        storeRunning (L.glidePitch + i, glide);
        storeRunning (L.bend + i, bend);
        storeRunning (L.cutoff + i, cutoff);
        storeRunning (L.rampLevel + i, ramp);
        // rampActive holds 1 or 0 per running lane; other lanes keep their flag.
        const auto activeFlag = hn::IfThenElse (hn::RebindMask (di, active), hn::Set (di, 1), hn::Zero (di));
        hn::Store (hn::IfThenElse (hn::RebindMask (di, running), activeFlag, hn::Load (di, L.rampActive + i)), di, L.rampActive + i);
        // The row keeps this sample's envelope and ramp until Amplify runs for it, after the
        // filters.
        storeRunning (L.envelope[r] + i, e);
        storeRunning (L.ramp[r] + i, ramp);
    }
}
/** The same operations, lane by lane, as a voice's mix: the main oscillator alone, or with the
    unison ones weighted to either side in order. Non-finite results become silence. */
static void Mix (const MixJob& job)
{
    const hn::ScalableTag<float> df;
    using VF = hn::Vec<decltype (df)>;
    // q spreads the unison oscillators between the two sides.
    const float q = job.spread;
    const VF zero = hn::Zero (df);
    for (int i = 0; i < VoiceLanes::width; i += (int) hn::Lanes (df))
    {
        // These are the sounding bits of the voices in this vector; vectors with none leave the
        // caller's zeros in place.
        const std::uint32_t group = (job.sounding >> i) & ((1u << hn::Lanes (df)) - 1u);
        if (group == 0)
            continue;
        const VF s = hn::LoadU (df, job.oscillators + i);
        VF left = s;
        VF right = zero;
        if (job.stereo)
        {
            // The main oscillator is weighted 1 - q * q on both sides.
            VF leftSum = hn::Mul (hn::Set (df, 1.0f - q * q), s);
            VF rightSum = leftSum;
            // Unison oscillators alternate sides. With q 0.5 an even one weighs 0.5 left and 1.25
            // right, and an odd one the reverse.
            for (int j = 0; j < job.count; ++j)
            {
                const VF sj = hn::LoadU (df, job.oscillators + OscillatorBank::lane (0, j + 1) + i);
                const bool even = (j & 1) == 0;
                leftSum = hn::Add (leftSum, hn::Mul (hn::Set (df, even ? 1.0f - q : 1.0f + q * 0.5f), sj));
                rightSum = hn::Add (rightSum, hn::Mul (hn::Set (df, even ? 1.0f + q * 0.5f : 1.0f - q), sj));
            }
            left = hn::Mul (hn::Set (df, 0.5f), leftSum);
            right = hn::Mul (hn::Set (df, 0.5f), rightSum);
        }
        // In mono the right input stays zero.
        hn::Store (hn::IfThenElse (hn::IsFinite (left), left, zero), df, job.left + i);
        hn::Store (hn::IfThenElse (hn::IsFinite (right), right, zero), df, job.right + i);
    }
}
} // namespace HWY_NAMESPACE
} // namespace lumora_voice_lanes
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace lumora_voice_lanes
{
// Each export builds a table of per-target entry points; HWY_DYNAMIC_DISPATCH picks the
// processor's best one at run time.
HWY_EXPORT (Amplify);
HWY_EXPORT (Control);
HWY_EXPORT (Mix);
} // namespace lumora_voice_lanes

VoiceLanes::VoiceLanes() noexcept
{
    // The struct is zeroed first; setGainTime reads sampleRate, so the rate is set before the gain
    // times.
    std::memset (this, 0, sizeof (*this));
    setSampleRate (44100.0f);
    for (int v = 0; v < width; ++v)
        setGainTime (v, 4.0f);
}

void VoiceLanes::setSampleRate (float rate) noexcept
{
    sampleRate = rate;
    envelopeTimeScale = 3.5f * rate;
    // Follower weights scale with the rate: a time of 1000 at 48 kHz gives a weight of about
    // 1088.4.
    const auto smoother = follower (1000.0f, rate);
    smootherWeight = smoother.weight;
    smootherNorm = smoother.norm;
    rampRise = 700.0f / rate;
    rampFall = 640.0f / rate;
}

void VoiceLanes::control (int row, const VoiceParameters& parameters, const Control& voices) noexcept
{
    const lumora_voice_lanes::ControlJob job{ this, &parameters, row, voices.awake, voices.held, voices.running };
    HWY_DYNAMIC_DISPATCH (lumora_voice_lanes::Control)
    (job);
}

void VoiceLanes::setGainTime (int voice, float timeAt44k) noexcept
{
    const auto gainFollower = follower (timeAt44k, sampleRate);
    gainWeight[voice] = gainFollower.weight;
    gainNorm[voice] = gainFollower.norm;
}

void VoiceLanes::amplify (int row, const VoiceFilterBank& filters, const Amplifiers& settings, float* left, float* right) noexcept
{
    // Only the current mode's follower is passed; Amplify applies it to lanes that switch mode.
    const auto mpeFollower = follower (settings.mpe ? 800.0f : 4.0f, sampleRate);
    // This reads the bank's outputs for the row, so the row must have been processed first.
    const lumora_voice_lanes::Job job{ this, filters.outputRow (row), row, settings.mpe, settings.vcaMode, stereo[row],
                                       settings.velocityToVolume, mpeFollower.weight, mpeFollower.norm, left, right };
    HWY_DYNAMIC_DISPATCH (lumora_voice_lanes::Amplify)
    (job);
}

void VoiceLanes::mix (int row, const float* oscillatorOutputs, VoiceFilterBank& filters, int count, float spread, float resonance) noexcept
{
    const bool stereoRow = stereo[row];
    // The kernel skips vectors without a sounding voice; their lanes are queued unused, as zeros.
    alignas (64) float left[width] = {};
    alignas (64) float right[width] = {};
    const lumora_voice_lanes::MixJob job{ oscillatorOutputs, sounding, stereoRow, count, spread, left, right };
    HWY_DYNAMIC_DISPATCH (lumora_voice_lanes::Mix)
    (job);
    // cv is the control step's cutoff control for each lane, queued with the mixed inputs.
    filters.queueVoices (sounding, left, right, cv, resonance, stereoRow);
    // Amplify later processes exactly the voices whose filters are queued here.
    filtering[row] = sounding;
}
#endif
