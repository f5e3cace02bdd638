// Compiled once per SIMD target; the processor picks the widest it has at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/VoiceFilterBank.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "engine/VoiceFilterBank.h"

#include <cmath>
#include <cstring>

#include "engine/FastMath.h"
#include "engine/HalfbandStage.h"

#ifndef LUMORA_VOICE_FILTER_BANK_ONCE
    #define LUMORA_VOICE_FILTER_BANK_ONCE
namespace lumora_filter_bank
{
/** The half-band all-pass coefficients, shared by every slot: path 0 takes the even ones. */
struct Coefficients
{
    float up0[VoiceFilterBank::upCells], up1[VoiceFilterBank::upCells];
    float sharp0[VoiceFilterBank::sharpCells], sharp1[VoiceFilterBank::sharpCells];
};

inline const Coefficients& coefficients() noexcept
{
    static const Coefficients c = []
    {
        Coefficients result{};
        double wide[4], sharp[8];
        designHalfbandCoefficients (wide, 4, 0.255);
        designHalfbandCoefficients (sharp, 8, 0.01);
        for (int i = 0; i < VoiceFilterBank::upCells; ++i)
        {
            result.up0[i] = (float) wide[2 * i];
            result.up1[i] = (float) wide[2 * i + 1];
        }
        for (int i = 0; i < VoiceFilterBank::sharpCells; ++i)
        {
            result.sharp0[i] = (float) sharp[2 * i];
            result.sharp1[i] = (float) sharp[2 * i + 1];
        }
        return result;
    }();
    return c;
}

struct Job
{
    VoiceFilterBank::Lanes* lanes;
    const float* input;
    const float* control;
    const float* resonance;
    float* out;
    float* wrapped1; // 1 where a jitter phase wrapped this sample (its rate is then renewed)
    float* wrapped2;
    float sampleRate;
    std::uint32_t queued;
    const Coefficients* coefficients;
};
} // namespace lumora_filter_bank
#endif

HWY_BEFORE_NAMESPACE();
namespace lumora_filter_bank
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;
using DD = hn::ScalableTag<double>;
using DF = hn::Rebind<float, DD>;
using VD = hn::Vec<DD>;
using VF = hn::Vec<DF>;
using MD = hn::Mask<DD>;
using MF = hn::Mask<DF>;
constexpr int capacity = VoiceFilterBank::capacity;

/** A chain of all-pass cells in series, each out = x + a (v - y); lanes outside the mask keep
    their state. */
template <int Cells>
HWY_INLINE VF runPath (VF v, const float* a, float (*x)[capacity], float (*y)[capacity], size_t i, MF active)
{
    const DF df;
    for (int c = 0; c < Cells; ++c)
    {
        const VF xc = hn::LoadU (df, x[c] + i);
        const VF yc = hn::LoadU (df, y[c] + i);
        const VF o = hn::Add (xc, hn::Mul (hn::Set (df, a[c]), hn::Sub (v, yc)));
        hn::StoreU (hn::IfThenElse (active, v, xc), df, x[c] + i);
        hn::StoreU (hn::IfThenElse (active, o, yc), df, y[c] + i);
        v = o;
    }
    return v;
}

/** The voices' fast 2^x, lane by lane (see FastMath::pow2). */
HWY_INLINE VF pow2 (VF x)
{
    const DF df;
    const hn::RebindToSigned<DF> di;
    const VF one = hn::Set (df, 1.0f);
    x = hn::Min (hn::Max (x, hn::Set (df, -126.0f)), hn::Set (df, 127.0f));
    VF z = hn::Sub (x, hn::ConvertTo (df, hn::ConvertTo (di, x)));
    z = hn::IfThenElse (hn::Lt (x, hn::Zero (df)), hn::Add (z, one), z);
    const VF t = hn::Sub (hn::Add (hn::Add (x, hn::Set (df, 121.274055f)), hn::Div (hn::Set (df, 27.728024f), hn::Sub (hn::Set (df, 4.8425255f), z))),
                          hn::Mul (hn::Set (df, 1.4901291f), z));
    return hn::BitCast (df, hn::ConvertTo (di, hn::Mul (hn::Set (df, 8388608.0f), t)));
}

/** The voices' fast sine, lane by lane (see FastMath::sin). */
HWY_INLINE VF fastSin (VF angle)
{
    const DF df;
    const VF pi = hn::Set (df, FastMath::pi);
    const VF twoPi = hn::Set (df, FastMath::twoPi);
    const auto outside = hn::Or (hn::Lt (angle, hn::Neg (pi)), hn::Gt (angle, pi));
    const VF reduced = hn::Sub (angle, hn::Mul (twoPi, hn::Floor (hn::Div (hn::Add (angle, pi), twoPi))));
    angle = hn::IfThenElse (outside, reduced, angle);

    const VF y = hn::Sub (hn::Mul (hn::Set (df, 1.2732395f), angle), hn::Mul (hn::Mul (hn::Set (df, 0.40528473f), angle), hn::Abs (angle)));
    const VF y2 = hn::Mul (y, y);
    const VF y4 = hn::Mul (y2, y2);
    const VF tail = hn::Sub (hn::Add (hn::Mul (hn::Set (df, 0.20363937f), y2), hn::Mul (hn::Set (df, 0.015124941f), y4)),
                             hn::Mul (hn::Mul (hn::Set (df, 0.0032225901f), y4), y2));
    return hn::Add (hn::Mul (hn::Set (df, 0.78444487f), y), hn::IfThenElse (hn::Lt (y, hn::Zero (df)), hn::Neg (tail), tail));
}

HWY_INLINE VD drive (VD t)
{
    const DD dd;
    return hn::IfThenElse (hn::Gt (t, hn::Zero (dd)), hn::Mul (t, hn::Set (dd, 1.08)), t);
}

struct Ladder
{
    VD previous, s1, s2, s3, s4;
};

/** One oversampled ladder step, the same operations in the same order as LadderCore::step. */
HWY_INLINE VF ladderStep (Ladder& st, VF in, VD g, VD k, VD r)
{
    const DD dd;
    const DF df;
    const VD one = hn::Set (dd, 1.0);
    const VD fifty = hn::Set (dd, 50.0);
    const VD fifteen = hn::Set (dd, 15.0);
    const VD v = hn::PromoteTo (dd, hn::Mul (in, hn::Set (df, 0.25f)));

    const VD t0 = drive (hn::Sub (hn::Mul (hn::Add (st.previous, v), hn::Set (dd, 0.5)), hn::Mul (k, st.s4)));
    st.previous = v;
    const VD t1 = drive (hn::Mul (hn::Set (dd, 2.7), st.s1));
    const VD t2 = drive (hn::Mul (hn::Set (dd, 0.37037037), st.s2));
    const VD t3 = drive (hn::Mul (hn::Set (dd, 1.5), st.s3));
    const VD t4 = drive (hn::Mul (hn::Set (dd, 0.6666667), st.s4));

    const VD q0 = hn::Mul (t0, t0), q1 = hn::Mul (t1, t1), q2 = hn::Mul (t2, t2), q3 = hn::Mul (t3, t3), q4 = hn::Mul (t4, t4);
    const VD n0 = hn::Add (q0, fifty), n1 = hn::Add (q1, fifty), n2 = hn::Add (q2, fifty), n3 = hn::Add (q3, fifty), n4 = hn::Add (q4, fifty);
    const VD d0 = hn::Add (hn::Mul (fifteen, q0), fifty);
    const VD d1 = hn::Add (hn::Mul (fifteen, q1), fifty);
    const VD d2 = hn::Add (hn::Mul (fifteen, q2), fifty);
    const VD d3 = hn::Add (hn::Mul (fifteen, q3), fifty);
    const VD d4 = hn::Add (hn::Mul (fifteen, q4), fifty);
    const VD e1 = hn::Add (d1, hn::Mul (g, n1));
    const VD e2 = hn::Add (d2, hn::Mul (g, n2));
    const VD e3 = hn::Add (d3, hn::Mul (g, n3));
    const VD e4 = hn::Add (d4, hn::Mul (g, n4));
    const VD de4 = hn::Mul (d4, e4);

    const VD m2 = hn::Mul (e1, e2);
    const VD m3 = hn::Mul (m2, e3);
    const VD m4 = hn::Mul (m3, de4);
    const VD m5 = hn::Mul (m4, d0);
    VD inverse = hn::Div (one, m5);
    const VD rd0 = hn::Mul (inverse, m4);
    inverse = hn::Mul (inverse, d0);
    const VD rde4 = hn::Mul (inverse, m3);
    inverse = hn::Mul (inverse, de4);
    const VD re3 = hn::Mul (inverse, m2);
    inverse = hn::Mul (inverse, e3);
    const VD re2 = hn::Mul (inverse, e1);
    const VD re1 = hn::Mul (inverse, e2);

    const VD gain0 = hn::Mul (n0, rd0);
    const VD gain4 = hn::Mul (n4, hn::Mul (rde4, e4));
    const VD h4 = hn::Mul (d4, hn::Mul (rde4, d4));
    const VD a1 = hn::Mul (n1, re1), a2 = hn::Mul (n2, re2), a3 = hn::Mul (n3, re3);

    const VD p3 = hn::Mul (hn::Mul (g, a3), h4);
    const VD p2 = hn::Mul (hn::Mul (g, a2), p3);
    const VD p1 = hn::Mul (hn::Mul (g, a1), p2);
    const VD px = hn::Mul (hn::Mul (g, gain0), p1);

    VD sum = hn::Add (hn::Mul (p1, st.s1), hn::Mul (p2, st.s2));
    sum = hn::Add (sum, hn::Mul (p3, st.s3));
    sum = hn::Add (sum, hn::Mul (h4, st.s4));
    sum = hn::Add (sum, hn::Mul (px, v));
    const VD y = hn::Div (sum, hn::Add (one, hn::Mul (k, px)));

    const VD drive0 = hn::Add (hn::Mul (hn::Set (dd, 1.7), r), one);
    const VD w0 = hn::Mul (hn::Sub (hn::Mul (drive0, v), hn::Mul (k, y)), gain0);
    const VD w1 = hn::Mul (hn::Add (hn::Mul (g, w0), st.s1), a1);
    const VD w2 = hn::Mul (hn::Add (hn::Mul (g, w1), st.s2), a2);
    const VD w3 = hn::Mul (hn::Add (hn::Mul (g, w2), st.s3), a3);

    const VD twoG = hn::Mul (hn::Set (dd, 2.0), g);
    st.s1 = hn::Add (st.s1, hn::Mul (twoG, hn::Sub (w0, w1)));
    st.s2 = hn::Add (st.s2, hn::Mul (twoG, hn::Sub (w1, w2)));
    st.s3 = hn::Add (st.s3, hn::Mul (twoG, hn::Sub (w2, w3)));
    st.s4 = hn::Add (st.s4, hn::Mul (twoG, hn::Sub (w3, hn::Mul (gain4, y))));

    return hn::DemoteTo (df, y);
}

template <class D>
HWY_INLINE hn::Mask<D> laneMask (D d, std::uint32_t queued, size_t i)
{
    using T = hn::TFromD<D>;
    T flags[32];
    for (size_t j = 0; j < hn::Lanes (d); ++j)
        flags[j] = ((queued >> (i + j)) & 1u) != 0 ? T (1) : T (0);
    return hn::Gt (hn::LoadU (d, flags), hn::Zero (d));
}

/** One group of lanes between the stages of a sample. */
struct Group
{
    size_t i;
    MD activeD;
    MF activeF;
    Ladder st, old;
    VD g, k, r;
    VF u[4], o[4];
};

void ProcessQueued (const Job& job)
{
    const DD dd;
    const DF df;
    const size_t n = hn::Lanes (dd);
    auto& L = *job.lanes;
    const auto& c = *job.coefficients;
    const std::uint32_t groupBits = n >= 32 ? ~0u : ((1u << n) - 1u);

    // The stages run group after group, each stage for every group before the next stage, so the
    // groups' long dependency chains (the ladder's divisions above all) overlap in the processor.
    constexpr size_t maxGroups = VoiceFilterBank::numSlots;
    Group groups[maxGroups];
    size_t count = 0;
    for (size_t i = 0; i < (size_t) VoiceFilterBank::numSlots; i += n)
        if (((job.queued >> i) & groupBits) != 0)
        {
            auto& gr = groups[count++];
            gr.i = i;
            gr.activeD = laneMask (dd, job.queued, i);
            gr.activeF = laneMask (df, job.queued, i);
        }

    for (size_t q = 0; q < count; ++q)
    {
        auto& gr = groups[q];
        const size_t i = gr.i;
        const MF activeF = gr.activeF;

        const VF x = hn::LoadU (df, job.input + i);
        const VF a0 = runPath<VoiceFilterBank::upCells> (x, c.up0, L.up1x0, L.up1y0, i, activeF);
        const VF a1 = runPath<VoiceFilterBank::upCells> (x, c.up1, L.up1x1, L.up1y1, i, activeF);
        gr.u[0] = runPath<VoiceFilterBank::sharpCells> (a0, c.sharp0, L.up2x0, L.up2y0, i, activeF);
        gr.u[1] = runPath<VoiceFilterBank::sharpCells> (a0, c.sharp1, L.up2x1, L.up2y1, i, activeF);
        gr.u[2] = runPath<VoiceFilterBank::sharpCells> (a1, c.sharp0, L.up2x0, L.up2y0, i, activeF);
        gr.u[3] = runPath<VoiceFilterBank::sharpCells> (a1, c.sharp1, L.up2x1, L.up2y1, i, activeF);

        gr.st = Ladder{ hn::LoadU (dd, L.previous + i), hn::LoadU (dd, L.stage1 + i), hn::LoadU (dd, L.stage2 + i),
                        hn::LoadU (dd, L.stage3 + i), hn::LoadU (dd, L.stage4 + i) };
        gr.old = gr.st;
        // Coefficients, the same operations in the same order as LadderCore::updateCoefficients.
        const VF rate = hn::Set (df, job.sampleRate);
        const VF one = hn::Set (df, 1.0f);
        const VF twoPi = hn::Set (df, FastMath::twoPi);
        const VF cv = hn::LoadU (df, job.control + i);
        const VF resonance = hn::LoadU (df, job.resonance + i);
        VF f = hn::Div (hn::Mul (hn::Set (df, 440.0f), pow2 (hn::Sub (hn::Mul (hn::Set (df, 15.0f), cv), hn::Set (df, 5.4833336f)))),
                        hn::Set (df, 4.0f));
        f = hn::Min (hn::Max (f, hn::Zero (df)), hn::Set (df, job.sampleRate / 4.0f));

        const VF rate1 = hn::LoadU (df, L.jitterRate1 + i);
        VF phase1 = hn::LoadU (df, L.jitterPhase1 + i);
        const VF oldPhase1 = phase1;
        phase1 = hn::Add (phase1, hn::Div (hn::Mul (hn::Mul (rate1, hn::Set (df, 0.4f)), f), rate));
        f = hn::Add (f, hn::Mul (hn::Mul (hn::Set (df, 0.0008f), f), fastSin (hn::Mul (twoPi, phase1))));
        const auto wrap1 = hn::And (hn::Ge (phase1, one), activeF);
        phase1 = hn::IfThenElse (wrap1, hn::Sub (phase1, one), phase1);

        const VF rate2 = hn::LoadU (df, L.jitterRate2 + i);
        VF phase2 = hn::LoadU (df, L.jitterPhase2 + i);
        const VF oldPhase2 = phase2;
        phase2 = hn::Add (phase2, hn::Div (hn::Mul (hn::Mul (rate2, hn::Set (df, 0.95f)), f), rate));
        f = hn::Add (f, hn::Mul (hn::Mul (hn::Set (df, 0.0016f), f), fastSin (hn::Mul (twoPi, phase2))));
        const auto wrap2 = hn::And (hn::Ge (phase2, one), activeF);
        phase2 = hn::IfThenElse (wrap2, hn::Sub (phase2, one), phase2);

        hn::StoreU (hn::IfThenElse (activeF, phase1, oldPhase1), df, L.jitterPhase1 + i);
        hn::StoreU (hn::IfThenElse (activeF, phase2, oldPhase2), df, L.jitterPhase2 + i);
        hn::StoreU (hn::IfThenElse (wrap1, one, hn::Zero (df)), df, job.wrapped1 + i);
        hn::StoreU (hn::IfThenElse (wrap2, one, hn::Zero (df)), df, job.wrapped2 + i);

        f = hn::Max (f, hn::Zero (df));
        const VF theta = hn::Mul (hn::Set (df, FastMath::pi), hn::Min (hn::Div (f, rate), hn::Set (df, 0.99f)));
        const VF ratio = hn::Div (fastSin (theta), fastSin (hn::Add (theta, hn::Set (df, FastMath::pi * 0.5f))));
        gr.g = hn::PromoteTo (dd, ratio);
        gr.r = hn::PromoteTo (dd, resonance);
        gr.k = hn::Mul (hn::Set (dd, 4.4444444), gr.r);
    }

    for (int step = 0; step < 4; ++step)
        for (size_t q = 0; q < count; ++q)
        {
            auto& gr = groups[q];
            gr.o[step] = ladderStep (gr.st, gr.u[step], gr.g, gr.k, gr.r);
        }

    for (size_t q = 0; q < count; ++q)
    {
        auto& gr = groups[q];
        const size_t i = gr.i;
        const MD activeD = gr.activeD;
        const MF activeF = gr.activeF;
        hn::StoreU (hn::IfThenElse (activeD, gr.st.previous, gr.old.previous), dd, L.previous + i);
        hn::StoreU (hn::IfThenElse (activeD, gr.st.s1, gr.old.s1), dd, L.stage1 + i);
        hn::StoreU (hn::IfThenElse (activeD, gr.st.s2, gr.old.s2), dd, L.stage2 + i);
        hn::StoreU (hn::IfThenElse (activeD, gr.st.s3, gr.old.s3), dd, L.stage3 + i);
        hn::StoreU (hn::IfThenElse (activeD, gr.st.s4, gr.old.s4), dd, L.stage4 + i);

        const VF half = hn::Set (df, 0.5f);
        const VF d0 = hn::Mul (half, hn::Add (runPath<VoiceFilterBank::sharpCells> (gr.o[1], c.sharp0, L.down1x0, L.down1y0, i, activeF), runPath<VoiceFilterBank::sharpCells> (gr.o[0], c.sharp1, L.down1x1, L.down1y1, i, activeF)));
        const VF d1 = hn::Mul (half, hn::Add (runPath<VoiceFilterBank::sharpCells> (gr.o[3], c.sharp0, L.down1x0, L.down1y0, i, activeF), runPath<VoiceFilterBank::sharpCells> (gr.o[2], c.sharp1, L.down1x1, L.down1y1, i, activeF)));
        const VF y = hn::Mul (half, hn::Add (runPath<VoiceFilterBank::upCells> (d1, c.up0, L.down2x0, L.down2y0, i, activeF), runPath<VoiceFilterBank::upCells> (d0, c.up1, L.down2x1, L.down2y1, i, activeF)));
        hn::StoreU (y, df, job.out + i);
    }
}

std::int64_t CurrentTarget() { return HWY_TARGET; }
} // namespace HWY_NAMESPACE
} // namespace lumora_filter_bank
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace lumora_filter_bank
{
HWY_EXPORT (ProcessQueued);
HWY_EXPORT (CurrentTarget);
} // namespace lumora_filter_bank

VoiceFilterBank::VoiceFilterBank() noexcept
{
    std::memset (input, 0, sizeof (input));
    std::memset (out, 0, sizeof (out));
    std::memset (control, 0, sizeof (control));
    std::memset (resonance, 0, sizeof (resonance));
    std::memset (wrapped1, 0, sizeof (wrapped1));
    std::memset (wrapped2, 0, sizeof (wrapped2));
    std::memset (&lanes, 0, sizeof (lanes));
    for (int i = 0; i < capacity; ++i)
        seed (i, 16807u);
    lumora_filter_bank::coefficients();
}

void VoiceFilterBank::seed (int slot, std::uint32_t randomSeed) noexcept
{
    random[slot] = randomSeed;
    lanes.jitterRate1[slot] = 1.0f;
    lanes.jitterRate2[slot] = 1.0f;
    lanes.jitterPhase1[slot] = 0.0f;
    lanes.jitterPhase2[slot] = 0.1f;
}

void VoiceFilterBank::setSampleRate (float rate) noexcept
{
    sampleRate = rate;
}

void VoiceFilterBank::resetForNote (int slot, float resonance) noexcept
{
    const double value = resonance == 1.0f ? 0.2 : 0.0;
    lanes.stage1[slot] = lanes.stage2[slot] = lanes.stage3[slot] = lanes.stage4[slot] = value;

    auto& L = lanes;
    for (int c = 0; c < upCells; ++c)
        L.up1x0[c][slot] = L.up1y0[c][slot] = L.up1x1[c][slot] = L.up1y1[c][slot] = L.down2x0[c][slot] = L.down2y0[c][slot] = L.down2x1[c][slot] = L.down2y1[c][slot] = 0.0f;
    for (int c = 0; c < sharpCells; ++c)
        L.up2x0[c][slot] = L.up2y0[c][slot] = L.up2x1[c][slot] = L.up2y1[c][slot] = L.down1x0[c][slot] = L.down1y0[c][slot] = L.down1x1[c][slot] = L.down1y1[c][slot] = 0.0f;
}

void VoiceFilterBank::clear (int slot) noexcept
{
    resetForNote (slot, 0.0f);
    lanes.previous[slot] = 0.0;
}

void VoiceFilterBank::process() noexcept
{
    if (queued == 0)
        return;

    const lumora_filter_bank::Job job{ &lanes, input, control, resonance, out, wrapped1, wrapped2, sampleRate, queued,
                                       &lumora_filter_bank::coefficients() };
    const auto run = HWY_DYNAMIC_DISPATCH (lumora_filter_bank::ProcessQueued);
    run (job);

    for (std::uint32_t bits = queued; bits != 0; bits &= bits - 1)
    {
        const int slot = __builtin_ctz (bits);

        // A wrapped jitter phase draws a new rate from the slot's own generator.
        const auto unitRandom = [this, slot]
        { return (float) (FastMath::nextRandom (random[slot]) & 0x7fffffffu) / 2147483648.0f; };
        if (wrapped1[slot] != 0.0f)
            lanes.jitterRate1[slot] = 0.2f + 0.8f * unitRandom();
        if (wrapped2[slot] != 0.0f)
            lanes.jitterRate2[slot] = 0.02f + 3.8f * unitRandom();

        // A non-finite output clears its filter, as a single filter does.
        if (! std::isfinite (out[slot]))
        {
            clear (slot);
            out[slot] = 0.0f;
        }
    }
    queued = 0;
}

const char* VoiceFilterBank::simdTargetName() noexcept
{
    return hwy::TargetName (HWY_DYNAMIC_DISPATCH (lumora_filter_bank::CurrentTarget)());
}
#endif
