// Compiled once per SIMD target; the processor picks the widest it has at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/VoiceLanes.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "engine/VoiceLanes.h"

#include <cstring>

#ifndef LUMORA_VOICE_LANES_ONCE
    #define LUMORA_VOICE_LANES_ONCE
namespace lumora_voice_lanes
{
struct Job
{
    VoiceLanes* lanes;
    const float* filtered; // the filter bank's row: slot v left, slot v + 12 right
    int row;
    bool mpe, vcaMode, stereo;
    float velocityToVolume;
    float mpeWeight, mpeNorm; // the follower's weight and norm for a change to the current mode
    float* left;
    float* right;
};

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

HWY_BEFORE_NAMESPACE();
namespace lumora_voice_lanes
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

/** The same operations, lane by lane, as a voice's amplifier: gain follower (reset on a change
    of mode, jump at a fresh note), gate or envelope level, ramp and calibration pan. */
static void Amplify (const Job& job)
{
    const hn::ScalableTag<float> df;
    const hn::RebindToSigned<decltype (df)> di;
    using VF = hn::Vec<decltype (df)>;
    auto& L = *job.lanes;
    const int r = job.row;
    const VF zero = hn::Zero (df);
    const VF w = hn::Set (df, job.velocityToVolume);
    const VF oneMinusW = hn::Set (df, 1.0f - job.velocityToVolume);
    const VF twoW = hn::Set (df, 2.0f * job.velocityToVolume);
    const auto mpeNow = hn::Set (di, job.mpe ? 1 : 0);

    for (int i = 0; i < VoiceLanes::width; i += (int) hn::Lanes (df))
    {
        const std::uint64_t bits = L.filtering[r] >> i;
        std::uint8_t bytes[8];
        std::memcpy (bytes, &bits, sizeof (bytes));
        const auto active = hn::LoadMaskBits (df, bytes);
        if (hn::AllFalse (df, active))
            continue;

        VF filteredLeft = hn::LoadU (df, job.filtered + i);
        VF filteredRight = job.stereo ? hn::LoadU (df, job.filtered + VoiceFilterBank::rightSlot (i)) : zero;

        VF value = hn::Load (df, L.gain + i);
        VF weight = hn::Load (df, L.gainWeight + i);
        VF norm = hn::Load (df, L.gainNorm + i);
        const auto forMpe = hn::Load (di, L.gainForMpe + i);
        const auto flip = hn::And (hn::RebindMask (df, hn::Ne (forMpe, mpeNow)), active);
        value = hn::IfThenElse (flip, zero, value);
        weight = hn::IfThenElse (flip, hn::Set (df, job.mpeWeight), weight);
        norm = hn::IfThenElse (flip, hn::Set (df, job.mpeNorm), norm);

        const VF g = hn::Add (hn::Mul (w, job.mpe ? hn::Load (df, L.expression[r] + i) : hn::Load (df, L.velocity + i)), oneMinusW);
        const auto snapFlags = hn::Load (di, L.snapVolume + i);
        const auto snap = hn::And (hn::RebindMask (df, hn::Ne (snapFlags, hn::Zero (di))), active);
        value = hn::IfThenElse (snap, g, value);

        if (job.vcaMode)
        {
            const VF e = hn::Load (df, L.envelope[r] + i);
            filteredLeft = hn::Mul (filteredLeft, e);
            filteredRight = hn::Mul (filteredRight, e);
        }

        const VF target = hn::Add (hn::Mul (twoW, hn::Load (df, L.pressure + i)), g);
        const auto moves = hn::Gt (hn::Abs (hn::Sub (target, value)), hn::Set (df, 1e-7f));
        value = hn::IfThenElse (moves, hn::Mul (hn::Add (hn::Mul (value, weight), target), norm), value);

        const VF ramp = hn::Load (df, L.ramp[r] + i);
        const VF outLeft = hn::Mul (hn::Mul (filteredLeft, value), ramp);
        const VF outRight = job.stereo ? hn::Mul (hn::Mul (filteredRight, ramp), value) : outLeft;
        hn::Store (hn::IfThenElse (active, hn::Mul (outLeft, hn::Load (df, L.panLeft[r] + i)), zero), df, job.left + i);
        hn::Store (hn::IfThenElse (active, hn::Mul (outRight, hn::Load (df, L.panRight[r] + i)), zero), df, job.right + i);

        const auto activeI = hn::RebindMask (di, active);
        hn::Store (hn::IfThenElse (active, value, hn::Load (df, L.gain + i)), df, L.gain + i);
        hn::Store (hn::IfThenElse (active, weight, hn::Load (df, L.gainWeight + i)), df, L.gainWeight + i);
        hn::Store (hn::IfThenElse (active, norm, hn::Load (df, L.gainNorm + i)), df, L.gainNorm + i);
        hn::Store (hn::IfThenElse (activeI, mpeNow, forMpe), di, L.gainForMpe + i);
        hn::Store (hn::IfThenElse (activeI, hn::Zero (di), snapFlags), di, L.snapVolume + i);
    }
}
/** The same operations, lane by lane, as a voice's mix: the main oscillator alone, or with the
    unison ones weighted to either side in order. Non-finite results become silence. */
static void Mix (const MixJob& job)
{
    const hn::ScalableTag<float> df;
    using VF = hn::Vec<decltype (df)>;
    const float q = job.spread;
    const VF zero = hn::Zero (df);
    for (int i = 0; i < VoiceLanes::width; i += (int) hn::Lanes (df))
    {
        const std::uint32_t group = (job.sounding >> i) & ((1u << hn::Lanes (df)) - 1u);
        if (group == 0)
            continue;
        const VF s = hn::LoadU (df, job.oscillators + i);
        VF left = s;
        VF right = zero;
        if (job.stereo)
        {
            VF leftSum = hn::Mul (hn::Set (df, 1.0f - q * q), s);
            VF rightSum = leftSum;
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
HWY_EXPORT (Amplify);
HWY_EXPORT (Mix);
} // namespace lumora_voice_lanes

VoiceLanes::VoiceLanes() noexcept
{
    std::memset (this, 0, sizeof (*this));
    sampleRate = 44100.0f;
    for (int v = 0; v < width; ++v)
        setGainTime (v, 4.0f);
}

void VoiceLanes::setGainTime (int voice, float timeAt44k) noexcept
{
    gainWeight[voice] = timeAt44k * sampleRate / 44100.0f;
    gainNorm[voice] = 1.0f / (gainWeight[voice] + 1.0f);
}

void VoiceLanes::amplify (int row, const VoiceFilterBank& filters, const Amplifiers& settings, float* left, float* right) noexcept
{
    const float time = settings.mpe ? 800.0f : 4.0f;
    const float weight = time * sampleRate / 44100.0f;
    const lumora_voice_lanes::Job job{ this, filters.outputRow (row), row, settings.mpe, settings.vcaMode, stereo[row],
                                       settings.velocityToVolume, weight, 1.0f / (weight + 1.0f), left, right };
    HWY_DYNAMIC_DISPATCH (lumora_voice_lanes::Amplify)
    (job);
}

void VoiceLanes::mix (int row, const float* oscillatorOutputs, VoiceFilterBank& filters, int count, float spread, float resonance) noexcept
{
    const bool stereoRow = stereo[row];
    alignas (64) float left[width];
    alignas (64) float right[width];
    const lumora_voice_lanes::MixJob job{ oscillatorOutputs, sounding, stereoRow, count, spread, left, right };
    HWY_DYNAMIC_DISPATCH (lumora_voice_lanes::Mix)
    (job);
    for (std::uint32_t bits = sounding; bits != 0; bits &= bits - 1)
    {
        const int v = __builtin_ctz (bits);
        filters.queue (v, left[v], cv[v], resonance);
        if (stereoRow)
            filters.queue (VoiceFilterBank::rightSlot (v), right[v], cv[v], resonance);
    }
    filtering[row] = sounding;
}
#endif
