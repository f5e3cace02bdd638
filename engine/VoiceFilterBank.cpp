// Compiled once per SIMD target; the processor picks the widest it has at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/VoiceFilterBank.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "engine/SimdMath-inl.h"

#include "engine/VoiceFilterBank.h"

#include <cmath>
#include <cstring>
#include <type_traits>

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

using Row = float[VoiceFilterBank::capacity];

struct Job
{
    VoiceFilterBank::Lanes* lanes;
    const Row* input;
    const Row* control;
    const Row* resonance;
    Row* out;
    const std::uint32_t* queuedRows;
    int numRows;
    std::uint32_t* random; // each slot's own generator for its jitter rates
    Row* ratio;            // per row: the ladder's cutoff coefficient
    Row (*up)[4];          // per row: the four oversampled inputs
    Row (*down)[4];        // per row: the four ladder outputs
    float sampleRate;
    const Coefficients* coefficients;
};

/** Fresh note: ladder stages preset (0.2 at full resonance), resamplers cleared. */
inline void resetSlot (VoiceFilterBank::Lanes& L, int slot, double stageValue) noexcept
{
    L.stage1[slot] = L.stage2[slot] = L.stage3[slot] = L.stage4[slot] = stageValue;
    for (int c = 0; c < VoiceFilterBank::upCells; ++c)
        L.up1x0[c][slot] = L.up1y0[c][slot] = L.up1x1[c][slot] = L.up1y1[c][slot] = L.down2x0[c][slot] = L.down2y0[c][slot] = L.down2x1[c][slot] = L.down2y1[c][slot] = 0.0f;
    for (int c = 0; c < VoiceFilterBank::sharpCells; ++c)
        L.up2x0[c][slot] = L.up2y0[c][slot] = L.up2x1[c][slot] = L.up2y1[c][slot] = L.down1x0[c][slot] = L.down1y0[c][slot] = L.down1x1[c][slot] = L.down1y1[c][slot] = 0.0f;
}

inline void clearSlot (VoiceFilterBank::Lanes& L, int slot) noexcept
{
    resetSlot (L, slot, 0.0);
    L.previous[slot] = 0.0;
}

} // namespace lumora_filter_bank
#endif

HWY_BEFORE_NAMESPACE();
namespace lumora_filter_bank
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;
using lumora_simd::HWY_NAMESPACE::bitsMask;
using lumora_simd::HWY_NAMESPACE::fastSin;
using lumora_simd::HWY_NAMESPACE::maskBits;
using lumora_simd::HWY_NAMESPACE::pow2;
using DD = hn::ScalableTag<double>;
using DF = hn::Rebind<float, DD>;
using VD = hn::Vec<DD>;
using VF = hn::Vec<DF>;
using MD = hn::Mask<DD>;
using MF = hn::Mask<DF>;
using DW = hn::ScalableTag<float>;
using VW = hn::Vec<DW>;
constexpr int capacity = VoiceFilterBank::capacity;

struct Ladder
{
    VD previous, s1, s2, s3, s4;
};

/** One oversampled ladder step, the same operations in the same order as LadderCore::step. */
HWY_INLINE VF ladderStep (Ladder& st, VF in, VD g, VD k, VD r)
{
    const DD dd;
    const DF df;
    const VD zero = hn::Zero (dd);
    const VD fifty = hn::Set (dd, 50.0);
    const VD fifteen = hn::Set (dd, 15.0);
    const VD v = hn::PromoteTo (dd, hn::Mul (in, hn::Set (df, 0.25f)));

    const VD gp = hn::Add (g, fifteen);
    const VD g50 = hn::Mul (g, fifty);
    const VD h = hn::Add (g50, fifty);
    const VD kg = hn::Mul (k, g);
    const VD gv = hn::Mul (g, v);
    const VD gDv = hn::Mul (g, hn::Mul (hn::Add (hn::Mul (hn::Set (dd, 1.7), r), hn::Set (dd, 1.0)), v));

    constexpr double c1 = 2.7, c2 = 0.37037037, c3 = 1.5, c4 = 0.6666667, up = 1.08 * 1.08;
    const auto square = [&] (VD s, double c) HWY_ATTR
    { return hn::Mul (hn::Mul (s, s), hn::IfThenElse (hn::Gt (s, zero), hn::Set (dd, up * c * c), hn::Set (dd, c * c))); };
    const VD u = hn::Sub (hn::Mul (hn::Add (st.previous, v), hn::Set (dd, 0.5)), hn::Mul (k, st.s4));
    st.previous = v;
    const VD uu = hn::Mul (u, u);
    const MD rising = hn::Gt (u, zero);
    const VD n0 = hn::Add (hn::Mul (uu, hn::IfThenElse (rising, hn::Set (dd, up), hn::Set (dd, 1.0))), fifty);
    const VD d0 = hn::Add (hn::Mul (uu, hn::IfThenElse (rising, hn::Set (dd, 15.0 * up), fifteen)), fifty);
    const VD q1 = square (st.s1, c1), q2 = square (st.s2, c2), q3 = square (st.s3, c3), q4 = square (st.s4, c4);

    const VD gn1 = hn::Add (hn::Mul (q1, g), g50), gn2 = hn::Add (hn::Mul (q2, g), g50), gn3 = hn::Add (hn::Mul (q3, g), g50);
    const VD e1 = hn::Add (hn::Mul (q1, gp), h), e2 = hn::Add (hn::Mul (q2, gp), h), e3 = hn::Add (hn::Mul (q3, gp), h),
             e4 = hn::Add (hn::Mul (q4, gp), h);
    const VD d4 = hn::Add (hn::Mul (q4, fifteen), fifty);

    const VD de1 = hn::Mul (d0, e1);
    const VD sig1 = hn::Mul (d0, st.s1);
    const VD sig2 = hn::Add (hn::Mul (de1, st.s2), hn::Mul (gn1, sig1));
    const VD g12 = hn::Mul (gn1, gn2);
    const VD sig3 = hn::Add (hn::Mul (de1, hn::Add (hn::Mul (e2, st.s3), hn::Mul (gn2, st.s2))), hn::Mul (g12, sig1));
    const VD pi2 = hn::Mul (n0, gn1);
    const VD pi3 = hn::Mul (n0, g12);
    const VD psi = hn::Mul (pi3, gn3);
    const VD p3 = hn::Mul (de1, hn::Mul (e2, e3));
    const VD den = hn::Add (hn::Mul (p3, e4), hn::Mul (hn::Mul (d4, kg), psi));
    const VD all = hn::Mul (p3, d4);
    const VD z = hn::Div (hn::Set (dd, 1.0), hn::Mul (all, den));
    const VD num = hn::Add (hn::Mul (hn::Mul (gn3, d4), sig3), hn::Add (hn::Mul (hn::Mul (gv, d4), psi), hn::Mul (all, st.s4)));
    const VD y = hn::Mul (hn::Mul (num, all), z);

    const VD a1 = hn::Sub (hn::Mul (hn::Add (sig1, hn::Mul (n0, gDv)), den), hn::Mul (hn::Mul (n0, kg), num));
    const VD a2 = hn::Sub (hn::Mul (hn::Add (sig2, hn::Mul (pi2, gDv)), den), hn::Mul (hn::Mul (pi2, kg), num));
    const VD a3 = hn::Sub (hn::Mul (hn::Add (sig3, hn::Mul (pi3, gDv)), den), hn::Mul (hn::Mul (pi3, kg), num));
    const VD twoD4 = hn::Add (d4, d4);
    const VD e3d4 = hn::Mul (e3, twoD4);
    const VD m1 = hn::Mul (hn::Mul (hn::Sub (e1, gn1), hn::Mul (e2, e3d4)), a1);
    const VD m2 = hn::Mul (hn::Mul (hn::Sub (e2, gn2), e3d4), a2);
    const VD m3 = hn::Mul (hn::Mul (hn::Sub (e3, gn3), twoD4), a3);
    const VD gn4 = hn::Sub (e4, d4);
    const VD m4 = hn::Sub (hn::Mul (hn::Mul (gn3, twoD4), a3), hn::Mul (hn::Mul (hn::Add (gn4, gn4), p3), num));

    st.s1 = hn::Sub (hn::Mul (m1, z), st.s1);
    st.s2 = hn::Sub (hn::Mul (m2, z), st.s2);
    st.s3 = hn::Sub (hn::Mul (m3, z), st.s3);
    st.s4 = hn::Add (st.s4, hn::Mul (m4, z));

    return hn::DemoteTo (df, y);
}

HWY_INLINE std::uint32_t lowBits (size_t n) { return n >= 32 ? ~0u : (1u << n) - 1u; }

/** The queued bits of the group of n slots starting at slot i. */
HWY_INLINE std::uint32_t groupBits (std::uint32_t queued, size_t i, size_t n) { return (queued >> i) & lowBits (n); }

/** One of the cutoff's two jitter sines: its phase advances with the cutoff f, which it then
    bends by depth. A wrapped phase draws its next rate, base + spread × a unit random number, from
    its slot's own generator (the first sine's draw before the second's, as one slot draws). */
template <bool Masked>
HWY_INLINE VW jitter (VW f, float* rates, float* phases, std::uint32_t* random, float speed, float depth, float base, float spread, VW rate, hn::Mask<DW> active, size_t i)
{
    const DW dw;
    const hn::RebindToUnsigned<DW> du;
    const VW one = hn::Set (dw, 1.0f);
    const VW oldPhase = hn::LoadU (dw, phases + i);
    const VW oldRate = hn::LoadU (dw, rates + i);
    VW phase = hn::Add (oldPhase, hn::Div (hn::Mul (hn::Mul (oldRate, hn::Set (dw, speed)), f), rate));
    f = hn::Add (f, hn::Mul (hn::Mul (hn::Set (dw, depth), f), fastSin (hn::Mul (hn::Set (dw, FastMath::twoPi), phase))));
    const auto wrap = hn::And (hn::Ge (phase, one), active);
    phase = hn::IfThenElse (wrap, hn::Sub (phase, one), phase);
    hn::StoreU (Masked ? hn::IfThenElse (active, phase, oldPhase) : phase, dw, phases + i);

    // Without a branch: which lanes wrap is too irregular to predict.
    const auto oldState = hn::LoadU (du, random + i);
    const auto state = hn::IfThenElse (hn::RebindMask (du, wrap), hn::Mul (oldState, hn::Set (du, 16807u)), oldState);
    // Scaling by 2^-31 is exact: the same value as dividing by 2^31.
    const VW unit = hn::Mul (hn::ConvertTo (dw, hn::BitCast (hn::RebindToSigned<DW>(), hn::And (state, hn::Set (du, 0x7fffffffu)))),
                             hn::Set (dw, 1.0f / 2147483648.0f));
    hn::StoreU (hn::IfThenElse (wrap, hn::Add (hn::Set (dw, base), hn::Mul (hn::Set (dw, spread), unit)), oldRate), dw, rates + i);
    hn::StoreU (state, du, random + i);
    return f;
}

/** The cutoff coefficients (the same operations in the same order as
    LadderCore::updateCoefficients) for one group of full-width float lanes. */
template <bool Masked>
HWY_INLINE void coefficients (const Job& job, const float* control, size_t i, hn::Mask<DW> active, float* ratioOut)
{
    const DW dw;
    auto& L = *job.lanes;
    const VW rate = hn::Set (dw, job.sampleRate);
    const VW cv = hn::LoadU (dw, control + i);
    VW f = hn::Mul (hn::Mul (hn::Set (dw, 440.0f), pow2 (hn::Sub (hn::Mul (hn::Set (dw, 15.0f), cv), hn::Set (dw, 5.4833336f)))),
                    hn::Set (dw, 0.25f));
    f = hn::Min (hn::Max (f, hn::Zero (dw)), hn::Set (dw, job.sampleRate / 4.0f));

    f = jitter<Masked> (f, L.jitterRate1, L.jitterPhase1, job.random, 0.4f, 0.0008f, 0.2f, 0.8f, rate, active, i);
    f = jitter<Masked> (f, L.jitterRate2, L.jitterPhase2, job.random, 0.95f, 0.0016f, 0.02f, 3.8f, rate, active, i);

    f = hn::Max (f, hn::Zero (dw));
    const VW theta = hn::Mul (hn::Set (dw, FastMath::pi), hn::Min (hn::Div (f, rate), hn::Set (dw, 0.99f)));
    hn::StoreU (hn::Div (fastSin (theta), fastSin (hn::Add (theta, hn::Set (dw, FastMath::pi * 0.5f)))), dw, ratioOut + i);
}

/** One group of double lanes between the ladder steps of a sample. */
struct Group
{
    size_t i;
    MD active;
    Ladder st, old;
    VD g, k, r;
};

/** Runs fn (active, masked) for the float group at slot i if it has a queued slot; masked is
    false when every lane of the group is queued, so the selects can be skipped. */
template <class Fn>
HWY_INLINE void withFloatGroup (std::uint32_t queued, size_t i, Fn&& fn)
{
    const DW dw;
    const size_t nw = hn::Lanes (dw);
    const std::uint32_t bits = groupBits (queued, i, nw);
    if (bits == 0)
        return;
    if (bits == lowBits (nw))
        fn (hn::FirstN (dw, nw), std::false_type{});
    else
        fn (bitsMask (dw, queued, (int) i), std::true_type{});
}

/** Runs fn (i, active, masked) for every float group of the row with a queued slot. */
template <class Fn>
HWY_INLINE void forEachFloatGroup (std::uint32_t queued, Fn&& fn)
{
    for (size_t i = 0; i < (size_t) VoiceFilterBank::numSlots; i += hn::Lanes (DW()))
        withFloatGroup (queued, i, [&] (hn::Mask<DW> active, auto masked) HWY_ATTR
                        { fn (i, active, masked); });
}

/** Every row's cutoff coefficients, in order (a wrapped jitter phase renews its rate for the
    next row). */
HWY_INLINE void allCoefficients (const Job& job)
{
    for (int row = 0; row < job.numRows; ++row)
        forEachFloatGroup (job.queuedRows[row], [&] (size_t i, hn::Mask<DW> active, auto masked)
                           { coefficients<decltype (masked)::value> (job, job.control[row], i, active, job.ratio[row]); });
}

/** A chain of all-pass cells in series, each out = x + a (v - y), whose states stay in registers
    while it runs over many rows. With Masked, lanes outside the mask keep their state; a full
    group skips the selects. */
template <int Cells>
struct HeldPath
{
    VW a[(size_t) Cells], x[(size_t) Cells], y[(size_t) Cells];

    HeldPath (const float* coefficients, float (*xs)[capacity], float (*ys)[capacity], size_t i)
    {
        const DW dw;
        for (int c = 0; c < Cells; ++c)
        {
            a[c] = hn::Set (dw, coefficients[c]);
            x[c] = hn::LoadU (dw, xs[c] + i);
            y[c] = hn::LoadU (dw, ys[c] + i);
        }
    }

    void store (float (*xs)[capacity], float (*ys)[capacity], size_t i) const
    {
        const DW dw;
        for (int c = 0; c < Cells; ++c)
        {
            hn::StoreU (x[c], dw, xs[c] + i);
            hn::StoreU (y[c], dw, ys[c] + i);
        }
    }

    template <bool Masked>
    HWY_INLINE VW run (VW v, hn::Mask<DW> active)
    {
        for (int c = 0; c < Cells; ++c)
        {
            const VW o = hn::Add (x[c], hn::Mul (a[c], hn::Sub (v, y[c])));
            x[c] = Masked ? hn::IfThenElse (active, v, x[c]) : v;
            y[c] = Masked ? hn::IfThenElse (active, o, y[c]) : o;
            v = o;
        }
        return v;
    }
};

/** The interpolators of the slots in only, for rows first and on: group by group, each over all
    its rows with its cells' states in registers. Lanes outside a row keep their states and their
    outputs in up. */
HWY_INLINE void allUpsampling (const Job& job, int first, std::uint32_t only)
{
    const DW dw;
    const size_t nw = hn::Lanes (dw);
    auto& L = *job.lanes;
    const auto& c = *job.coefficients;
    for (size_t i = 0; i < (size_t) VoiceFilterBank::numSlots; i += nw)
    {
        std::uint32_t touched = 0;
        for (int row = first; row < job.numRows; ++row)
            touched |= groupBits (job.queuedRows[row] & only, i, nw);
        if (touched == 0)
            continue;

        HeldPath<VoiceFilterBank::upCells> p0 (c.up0, L.up1x0, L.up1y0, i), p1 (c.up1, L.up1x1, L.up1y1, i);
        HeldPath<VoiceFilterBank::sharpCells> s0 (c.sharp0, L.up2x0, L.up2y0, i), s1 (c.sharp1, L.up2x1, L.up2y1, i);
        const auto rowStep = [&] (int row, hn::Mask<DW> active, auto masked) HWY_ATTR
        {
            constexpr bool m = decltype (masked)::value;
            const VW x = hn::LoadU (dw, job.input[row] + i);
            const VW a0 = p0.template run<m> (x, active);
            const VW a1 = p1.template run<m> (x, active);
            const VW out[4] = { s0.template run<m> (a0, active), s1.template run<m> (a0, active),
                                s0.template run<m> (a1, active), s1.template run<m> (a1, active) };
            for (int k = 0; k < 4; ++k)
            {
                float* where = job.up[row][k] + i;
                hn::StoreU (m ? hn::IfThenElse (active, out[k], hn::LoadU (dw, where)) : out[k], dw, where);
            }
        };
        for (int row = first; row < job.numRows; ++row)
            withFloatGroup (job.queuedRows[row] & only, i, [&] (hn::Mask<DW> active, auto masked) HWY_ATTR
                            { rowStep (row, active, masked); });
        p0.store (L.up1x0, L.up1y0, i);
        p1.store (L.up1x1, L.up1y1, i);
        s0.store (L.up2x0, L.up2y0, i);
        s1.store (L.up2x1, L.up2y1, i);
    }
}

/** The ladder steps of one row for the slots queued in it and in only; their outputs go to down. */
HWY_INLINE void ladderRow (const Job& job, int row, std::uint32_t only)
{
    const DD dd;
    const DF df;
    auto& L = *job.lanes;
    const std::uint32_t queued = job.queuedRows[row] & only;
    const Row* up = job.up[row];
    Row* down = job.down[row];
    const float* ratio = job.ratio[row];

    // Each step runs for every group before the next, so the groups' long dependency chains
    // overlap in the processor.
    const size_t n = hn::Lanes (dd);
    Group groups[VoiceFilterBank::numSlots];
    size_t count = 0;
    for (size_t i = 0; i < (size_t) VoiceFilterBank::numSlots; i += n)
        if (groupBits (queued, i, n) != 0)
        {
            auto& gr = groups[count++];
            gr.i = i;
            gr.active = bitsMask (dd, queued, (int) i);
            gr.st = Ladder{ hn::LoadU (dd, L.previous + i), hn::LoadU (dd, L.stage1 + i), hn::LoadU (dd, L.stage2 + i),
                            hn::LoadU (dd, L.stage3 + i), hn::LoadU (dd, L.stage4 + i) };
            gr.old = gr.st;
            gr.g = hn::PromoteTo (dd, hn::LoadU (df, ratio + i));
            gr.r = hn::PromoteTo (dd, hn::LoadU (df, job.resonance[row] + i));
            gr.k = hn::Mul (hn::Set (dd, 4.4444444), gr.r);
        }

    for (int step = 0; step < 4; ++step)
        for (size_t q = 0; q < count; ++q)
        {
            auto& gr = groups[q];
            hn::StoreU (ladderStep (gr.st, hn::LoadU (df, up[step] + gr.i), gr.g, gr.k, gr.r), df, down[step] + gr.i);
        }

    for (size_t q = 0; q < count; ++q)
    {
        const auto& gr = groups[q];
        const size_t i = gr.i;
        hn::StoreU (hn::IfThenElse (gr.active, gr.st.previous, gr.old.previous), dd, L.previous + i);
        hn::StoreU (hn::IfThenElse (gr.active, gr.st.s1, gr.old.s1), dd, L.stage1 + i);
        hn::StoreU (hn::IfThenElse (gr.active, gr.st.s2, gr.old.s2), dd, L.stage2 + i);
        hn::StoreU (hn::IfThenElse (gr.active, gr.st.s3, gr.old.s3), dd, L.stage3 + i);
        hn::StoreU (hn::IfThenElse (gr.active, gr.st.s4, gr.old.s4), dd, L.stage4 + i);
    }
}

/** The decimators of the slots in only, for rows first and on: group by group, each over all its
    rows with its cells' states in registers. Outputs of lanes outside a row stay as they are;
    nonFinite[row] gains the slots whose output is not finite. */
HWY_INLINE void allDownsampling (const Job& job, int first, std::uint32_t only, std::uint32_t* nonFinite)
{
    const DW dw;
    const size_t nw = hn::Lanes (dw);
    auto& L = *job.lanes;
    const auto& c = *job.coefficients;
    const VW half = hn::Set (dw, 0.5f);
    for (size_t i = 0; i < (size_t) VoiceFilterBank::numSlots; i += nw)
    {
        std::uint32_t touched = 0;
        for (int row = first; row < job.numRows; ++row)
            touched |= groupBits (job.queuedRows[row] & only, i, nw);
        if (touched == 0)
            continue;

        HeldPath<VoiceFilterBank::sharpCells> s0 (c.sharp0, L.down1x0, L.down1y0, i), s1 (c.sharp1, L.down1x1, L.down1y1, i);
        HeldPath<VoiceFilterBank::upCells> p0 (c.up0, L.down2x0, L.down2y0, i), p1 (c.up1, L.down2x1, L.down2y1, i);
        const auto rowStep = [&] (int row, hn::Mask<DW> active, auto masked) HWY_ATTR
        {
            constexpr bool m = decltype (masked)::value;
            const Row* o = job.down[row];
            const VW o0 = hn::LoadU (dw, o[0] + i), o1 = hn::LoadU (dw, o[1] + i), o2 = hn::LoadU (dw, o[2] + i), o3 = hn::LoadU (dw, o[3] + i);
            const VW d0 = hn::Mul (half, hn::Add (s0.template run<m> (o1, active), s1.template run<m> (o0, active)));
            const VW d1 = hn::Mul (half, hn::Add (s0.template run<m> (o3, active), s1.template run<m> (o2, active)));
            const VW y = hn::Mul (half, hn::Add (p0.template run<m> (d1, active), p1.template run<m> (d0, active)));
            float* where = job.out[row] + i;
            hn::StoreU (m ? hn::IfThenElse (active, y, hn::LoadU (dw, where)) : y, dw, where);
            nonFinite[row] |= maskBits (dw, hn::AndNot (hn::IsFinite (y), active)) << i;
        };
        for (int row = first; row < job.numRows; ++row)
            withFloatGroup (job.queuedRows[row] & only, i, [&] (hn::Mask<DW> active, auto masked) HWY_ATTR
                            { rowStep (row, active, masked); });
        s0.store (L.down1x0, L.down1y0, i);
        s1.store (L.down1x1, L.down1y1, i);
        p0.store (L.down2x0, L.down2y0, i);
        p1.store (L.down2x1, L.down2y1, i);
    }
}

/** The rows stage by stage, each stage over every row, so the long chains of different rows
    overlap in the processor. The stages share no state but what a non-finite output clears; then
    the cleared slots' interpolators, ladders and decimators run the later rows again from their
    cleared states, as if each row had run alone. */
static void ProcessRows (const Job& job)
{
    allCoefficients (job);
    allUpsampling (job, 0, ~0u);
    for (int row = 0; row < job.numRows; ++row)
        if (job.queuedRows[row] != 0)
            ladderRow (job, row, ~0u);
    std::uint32_t nonFinite[VoiceFilterBank::maxRows] = {};
    allDownsampling (job, 0, ~0u, nonFinite);

    for (int row = 0; row < job.numRows; ++row)
    {
        const std::uint32_t cleared = nonFinite[row];
        if (cleared == 0)
            continue;
        // A non-finite output clears its filter, as a single filter does.
        for (std::uint32_t bits = cleared; bits != 0; bits &= bits - 1)
        {
            const int slot = __builtin_ctz (bits);
            clearSlot (*job.lanes, slot);
            job.out[row][slot] = 0.0f;
        }
        allUpsampling (job, row + 1, cleared);
        for (int later = row + 1; later < job.numRows; ++later)
        {
            nonFinite[later] &= ~cleared;
            if ((job.queuedRows[later] & cleared) != 0)
                ladderRow (job, later, cleared);
        }
        allDownsampling (job, row + 1, cleared, nonFinite);
    }
}

static std::int64_t CurrentTarget() { return HWY_TARGET; }
} // namespace HWY_NAMESPACE
} // namespace lumora_filter_bank
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace lumora_filter_bank
{
HWY_EXPORT (ProcessRows);
HWY_EXPORT (CurrentTarget);
} // namespace lumora_filter_bank

VoiceFilterBank::VoiceFilterBank() noexcept
{
    std::memset (input, 0, sizeof (input));
    std::memset (queuedRows, 0, sizeof (queuedRows));
    std::memset (out, 0, sizeof (out));
    std::memset (up, 0, sizeof (up));
    std::memset (down, 0, sizeof (down));
    std::memset (control, 0, sizeof (control));
    std::memset (resonance, 0, sizeof (resonance));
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

void VoiceFilterBank::resetForNote (int slot, float noteResonance) noexcept
{
    lumora_filter_bank::resetSlot (lanes, slot, noteResonance == 1.0f ? 0.2 : 0.0);
}

void VoiceFilterBank::clear (int slot) noexcept
{
    lumora_filter_bank::clearSlot (lanes, slot);
}

void VoiceFilterBank::processRows() noexcept
{
    if (numRows == 0)
        return;

    const lumora_filter_bank::Job job{ &lanes, input, control, resonance, out, queuedRows, numRows, random, ratio, up, down, sampleRate,
                                       &lumora_filter_bank::coefficients() };
    const auto run = HWY_DYNAMIC_DISPATCH (lumora_filter_bank::ProcessRows);
    run (job);
    numRows = 0;
}

const char* VoiceFilterBank::simdTargetName() noexcept
{
    return hwy::TargetName (HWY_DYNAMIC_DISPATCH (lumora_filter_bank::CurrentTarget)());
}
#endif
