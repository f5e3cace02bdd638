// Compiled once per SIMD target; the processor picks the widest it has at run time.
#undef HWY_TARGET_INCLUDE
// Highway's foreach_target re-includes this file once per SIMD target named by HWY_TARGET_INCLUDE.
// The block guarded by LUMORA_OSCILLATOR_BANK_ONCE and the HWY_ONCE block are compiled a single
// time, and the HWY_NAMESPACE block once per target.
#define HWY_TARGET_INCLUDE "engine/OscillatorBank.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "engine/SimdMath-inl.h"

#include "engine/OscillatorBank.h"

#include "engine/FastMath.h"
#include "engine/KivRandom.h"

#include <algorithm>

#ifndef LUMORA_OSCILLATOR_BANK_ONCE
    #define LUMORA_OSCILLATOR_BANK_ONCE
namespace lumora_oscillator_bank
{

/** Adds a step of height h at position p (table points after the sample's start) to one lane's
    ring, as StepCorrector::insertStep does; its first tap is left out, as it lands in the slot
    read last and cleared before anything reads it again. */
inline void insertStepScalar (OscillatorBank::Ring& ring, const float* table, int lane, float h, float p) noexcept
{
    // p splits into a table point i0 and a fraction t for linear interpolation. For example, p =
    // 37.25 gives i0 = 37 and t = 0.25, so tap k blends the entries at 37 + oversampling·k and the
    // one after it.
    const int i0 = (int) p;
    const float t = p - (float) i0;
    // Tap k lands in the slot read k samples from now; the & (taps - 1) wrap holds only while taps
    // is a power of two.
    for (int k = 1; k < StepCorrector::taps; ++k)
    {
        const int i = i0 + (int) StepCorrector::oversampling * k;
        // The interpolation also reads table[i + 1], so taps whose pair would run off the table
        // add nothing.
        if (i + 1 < StepCorrector::tableLength)
            ring.slots[(ring.index + k) & (StepCorrector::taps - 1)][lane] += h * (1.0f - (table[i] + (table[i + 1] - table[i]) * t));
    }
}

/** The step table by tap: row j holds table[j + 128 k] for the taps k, so an insert at point j
    reads rows j and j + 1 whole instead of 31 scattered pairs. Row 129 serves a point of exactly
    128 (a fall at the very end of a sample); entries past the table are zero and never used. */
struct TapTable
{
    // Rows 0 to oversampling + 1 exist, so an insert at point i0 needs i0 + 1 < points to read
    // both of its rows.
    static constexpr int points = (int) StepCorrector::oversampling + 2;
    // Each row starts on a 64-byte boundary because insertStep reads the rows with aligned
    // hn::Load in vector-sized chunks.
    alignas (64) float rows[points][StepCorrector::taps];
};

inline const TapTable& tapTable() noexcept
{
    // The table is built by the lambda on the first call only; C++ makes that first initialisation
    // happen once, even if several threads call at the same time.
    static const TapTable t = []
    {
        TapTable result{};
        const auto& table = StepCorrector::table();
        for (int j = 0; j < TapTable::points; ++j)
            for (int k = 0; k < StepCorrector::taps; ++k)
            {
                const int i = j + (int) StepCorrector::oversampling * k;
                result.rows[j][k] = i <= StepCorrector::tableLength ? table[(std::size_t) i] : 0.0f;
            }
        return result;
    }();
    return t;
}

// Job holds everything one ProcessLanes call reads or writes: the lane state, the output buffer,
// the queued set, which sources are on, their levels and both forms of the step table.
struct Job
{
    OscillatorBank::Lanes* lanes;
    float* out;
    const OscillatorBank::LaneBits* queued;
    bool pulseOn, sawOn, subOn;
    float subLevel;   // 0.8 of the sub-oscillator volume
    float noiseLevel; // noise volume scaled to the generator's range, plus a tiny floor
    const float* table;
    const TapTable* taps;
};

// QueueJob is the input of QueueVoices: per-voice pitch and width arrays, plus the number of
// unison oscillators placed around each main one and their spacing.
struct QueueJob
{
    OscillatorBank::Lanes* lanes;
    const float* pitch; // per voice, 16 lanes
    const float* width;
    int count;
    float detune;
};

/** Before a sample that advances a source: lanes that run again after being parked are turned
    round to the shared index; lanes that stop running are parked. */
inline void prepareRing (OscillatorBank::Ring& ring, const OscillatorBank::LaneBits& running) noexcept
{
    // The mask wraps ring rows and holds only while taps is a power of two.
    constexpr int mask = StepCorrector::taps - 1;
    for (int w = 0; w < 2; ++w)
    {
        const int base = 64 * w;
        // all marks the lanes that exist in word w. With size 96, word 0 is all ones and word 1 is
        // (1 << 32) - 1.
        const std::uint64_t all = base + 64 <= OscillatorBank::size ? ~std::uint64_t (0) : (std::uint64_t (1) << (OscillatorBank::size - base)) - 1;
        // These lanes were parked and run again: their columns are rotated before this sample
        // reads them.
        for (std::uint64_t bits = ring.parked.word[w] & running.word[w]; bits != 0; bits &= bits - 1)
        {
            const int lane = base + __builtin_ctzll (bits);
            // shift is how far the shared index moved while the lane was parked. For example,
            // parked at 30 with the index now at 2 and 32 taps, shift is 4. Moving row r to r +
            // shift puts the row the lane would have read next at index + 1, where nextCorrection
            // reads.
            const int shift = (ring.index - ring.parkedAt[lane]) & mask;
            float column[StepCorrector::taps];
            for (int r = 0; r < StepCorrector::taps; ++r)
                column[(r + shift) & mask] = ring.slots[r][lane];
            for (int r = 0; r < StepCorrector::taps; ++r)
                ring.slots[r][lane] = column[r];
        }
        // Running lanes stop being parked.
        ring.parked.word[w] &= ~running.word[w];

        // Only lanes that stop running now record the index. Lanes that were already parked keep
        // their original parkedAt, so the later rotation counts the whole pause.
        for (std::uint64_t bits = ~running.word[w] & ~ring.parked.word[w] & all; bits != 0; bits &= bits - 1)
        {
            const int lane = base + __builtin_ctzll (bits);
            ring.parkedAt[lane] = ring.index;
        }
        // From here every existing lane that is not running is parked.
        ring.parked.word[w] |= ~running.word[w] & all;
    }
}
} // namespace lumora_oscillator_bank
#endif

// HWY_BEFORE_NAMESPACE compiles the code up to HWY_AFTER_NAMESPACE for the current target's
// instruction set.
HWY_BEFORE_NAMESPACE();
namespace lumora_oscillator_bank
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;
using lumora_simd::HWY_NAMESPACE::bitsMask;
using lumora_simd::HWY_NAMESPACE::maskBits;
using lumora_simd::HWY_NAMESPACE::pow2;
constexpr int size = OscillatorBank::size;

/** One lane's step insert (see insertStepScalar) with the taps' table values formed in vectors
    (the same operations per tap), then added to the ring's rows tap by tap. */
template <class DF>
HWY_INLINE void insertStep (DF df, OscillatorBank::Ring& ring, const Job& job, int lane, float h, float p)
{
    constexpr int taps = StepCorrector::taps;
    const int i0 = (int) p;
    // Positions outside the tap table's rows, such as negative ones or past row oversampling + 1,
    // go through the scalar path that reads the flat table.
    if (! (i0 >= 0 && i0 + 1 < TapTable::points))
    {
        insertStepScalar (ring, job.table, lane, h, p);
        return;
    }
    const float t = p - (float) i0;
    const auto tv = hn::Set (df, t);
    const auto hv = hn::Set (df, h);
    const auto one = hn::Set (df, 1.0f);
    HWY_ALIGN float values[taps];
    // Every tap is computed in vector chunks, including tap 0, whose value is never added.
    for (int k = 0; k < taps; k += (int) hn::Lanes (df))
    {
        const auto a = hn::Load (df, job.taps->rows[i0] + k);
        const auto b = hn::Load (df, job.taps->rows[i0 + 1] + k);
        hn::Store (hn::Mul (hv, hn::Sub (one, hn::Add (a, hn::Mul (hn::Sub (b, a), tv)))), df, values + k);
    }
    // The scalar path skips taps whose i + 1 reaches tableLength. Here the rows hold zeros there,
    // which would add h·(1 - 0) = h, so trailing taps are cut off to keep the same result.
    int end = taps;
    while (end > 1 && i0 + (int) StepCorrector::oversampling * (end - 1) + 1 >= StepCorrector::tableLength)
        --end;
    for (int k = 1; k < end; ++k)
        ring.slots[(ring.index + k) & (taps - 1)][lane] += values[k];
}

/** Runs the step inserts of the lanes whose bits are set (lane numbers from first), at
    positions pos[bit]. */
template <class DF>
HWY_INLINE void insertSteps (DF df, OscillatorBank::Ring& ring, const Job& job, int first, unsigned bits, float height, const float* pos)
{
    // Set bits are taken lowest first; bits &= bits - 1 clears the one just handled.
    for (; bits != 0; bits &= bits - 1)
    {
        const int bit = __builtin_ctz (bits);
        insertStep (df, ring, job, first + bit, height, pos[bit]);
    }
}

// pulseLevel advances one pulse source for a vector of lanes. A wrap past 1 sets polarity to +1
// and inserts a +1 step. Crossing the width threshold while still +1 sets it to -1 and inserts a
// -1 step. Steps are inserted only for active lanes. The result is -0.5·polarity.
template <class DF, class VF = hn::Vec<DF>, class MF = hn::Mask<DF>>
HWY_INLINE VF pulseLevel (DF df, VF& phase, VF& polarity, VF f, VF w, VF d, VF rate, MF active, OscillatorBank::Ring& ring, const Job& job, int first, float* scratch)
{
    const VF one = hn::Set (df, 1.0f);
    const VF oversampling = hn::Set (df, StepCorrector::oversampling);
    const MF wrap = hn::Ge (phase, one);
    phase = hn::IfThenElse (wrap, hn::Sub (phase, one), phase);
    polarity = hn::IfThenElse (wrap, one, polarity);
    if (const unsigned bits = maskBits (df, hn::And (wrap, active)); bits != 0)
    {
        // (phase past the wrap)·rate/f is how far into this sample the wrap lay, and oversampling
        // turns that into table points. For example, overshoot 0.005 at f = 441 and rate 44100
        // gives 0.5 sample, half of oversampling points.
        hn::Store (hn::Div (hn::Mul (hn::Mul (phase, rate), oversampling), f), df, scratch);
        insertSteps (df, ring, job, first, bits, 1.0f, scratch);
    }

    // threshold = (1 - 2d)·w + d maps width w into [d, 1 - d], with d = f/rate. With d = 0.01: w =
    // 0.5 gives 0.5, w = 0 gives 0.01 and w = 1 gives 0.99.
    const VF threshold = hn::Add (hn::Mul (hn::Sub (one, hn::Mul (hn::Set (df, 2.0f), d)), w), d);
    const MF fall = hn::And (hn::Ge (phase, threshold), hn::Eq (polarity, one));
    polarity = hn::IfThenElse (fall, hn::Set (df, -1.0f), polarity);
    if (const unsigned bits = maskBits (df, hn::And (fall, active)); bits != 0)
    {
        // The fall's position is capped at one sample, so it never passes point oversampling, the
        // row the tap table keeps for a fall at the very end.
        const VF q = hn::Min (hn::Div (hn::Mul (hn::Sub (phase, threshold), rate), f), one);
        hn::Store (hn::Mul (q, oversampling), df, scratch);
        insertSteps (df, ring, job, first, bits, -1.0f, scratch);
    }
    return hn::Mul (hn::Set (df, -0.5f), polarity);
}

/** Each lane's next correction (see StepCorrector::nextCorrection): the row read last time is
    cleared for the running lanes, and the next one read; the caller moves the index on. */
template <class DF, class MF = hn::Mask<DF>>
HWY_INLINE hn::Vec<DF> nextCorrection (DF df, OscillatorBank::Ring& ring, int first, MF active)
{
    // Inactive lanes keep their entries in the row just read, which parking relies on to leave
    // their columns unchanged.
    float* last = ring.slots[ring.index] + first;
    hn::Store (hn::IfThenElse (active, hn::Zero (df), hn::Load (df, last)), df, last);
    return hn::Load (df, ring.slots[(ring.index + 1) & (StepCorrector::taps - 1)] + first);
}

template <class DF>
HWY_INLINE void processLanes (DF df, const Job& job)
{
    using VF = hn::Vec<DF>;
    using MF = hn::Mask<DF>;
    const hn::RebindToUnsigned<DF> du;
    const hn::RebindToSigned<DF> di;
    auto& L = *job.lanes;
    const VF one = hn::Set (df, 1.0f);
    const VF half = hn::Set (df, 0.5f);
    const VF rate = hn::Set (df, L.sampleRate);
    const int n = (int) hn::Lanes (df);
    // scratch holds one step position per lane of a vector, with room for vectors of up to 64
    // floats.
    HWY_ALIGN float scratch[64] = {};

    for (int i = 0; i < size; i += n)
    {
        // A group with no queued lane is skipped: its state and its entries in out stay as they
        // were.
        const std::uint32_t queuedBits = job.queued->group (i, n);
        if (queuedBits == 0)
            continue;
        const MF active = bitsMask (df, queuedBits);

        // The frequency only follows a changed pitch.
        const VF pitch = hn::Load (df, L.pitch + i);
        VF frequency = hn::Load (df, L.frequency + i);
        VF pulseStep = hn::Load (df, L.pulseStep + i);
        VF subStep = hn::Load (df, L.subStep + i);
        const VF cached = hn::Load (df, L.cachedPitch + i);
        // resetForNote sets cachedPitch to -1, so the next sample recomputes for any real pitch.
        const MF changed = hn::And (hn::Ne (pitch, cached), active);
        if (! hn::AllFalse (df, changed))
        {
            // 440·2^(pitch/12 - 5.75) equals 440·2^((pitch - 69)/12), so pitch 81 gives 880 Hz.
            // The result is capped at half the sample rate.
            const VF f = hn::Min (hn::Mul (hn::Set (df, 440.0f), pow2 (hn::Sub (hn::Div (pitch, hn::Set (df, 12.0f)), hn::Set (df, 5.75f)))), hn::Mul (rate, half));
            frequency = hn::IfThenElse (changed, f, frequency);
            pulseStep = hn::IfThenElse (changed, hn::Div (f, rate), pulseStep);
            subStep = hn::IfThenElse (changed, hn::Div (hn::Mul (f, half), rate), subStep);
            hn::Store (hn::IfThenElse (changed, pitch, cached), df, L.cachedPitch + i);
            hn::Store (frequency, df, L.frequency + i);
            hn::Store (pulseStep, df, L.pulseStep + i);
            hn::Store (subStep, df, L.subStep + i);
        }

        const VF oldPhase = hn::Load (df, L.phase + i);
        const VF oldSubPhase = hn::Load (df, L.subPhase + i);
        const VF inc = hn::Mul (hn::Set (df, L.invSampleRate), frequency);
        const VF phase = hn::Add (oldPhase, inc);
        const VF subPhase = hn::Add (oldSubPhase, hn::Mul (inc, half));
        VF out = hn::Zero (df);

        if (job.pulseOn)
        {
            const VF oldPolarity = hn::Load (df, L.pulsePolarity + i);
            VF polarity = oldPolarity;
            // The pulse wraps a copy of the phase, so the saw still sees the unwrapped phase; the
            // stored phase is wrapped below.
            VF p = phase;
            const VF level = pulseLevel (df, p, polarity, frequency, hn::Load (df, L.width + i), pulseStep, rate, active, L.pulse, job, i, scratch);
            out = hn::Add (out, hn::Add (level, nextCorrection (df, L.pulse, i, active)));
            hn::Store (hn::IfThenElse (active, polarity, oldPolarity), df, L.pulsePolarity + i);
        }

        if (job.sawOn)
        {
            const MF wrap = hn::Ge (phase, one);
            const VF s = hn::IfThenElse (wrap, hn::Sub (phase, one), phase);
            if (const unsigned bits = maskBits (df, hn::And (wrap, active)); bits != 0)
            {
                hn::Store (hn::Div (hn::Mul (hn::Mul (s, rate), hn::Set (df, StepCorrector::oversampling)), frequency), df, scratch);
                insertSteps (df, L.saw, job, i, bits, 1.0f, scratch);
            }
            const VF ramp = hn::Add (hn::Add (hn::Sub (s, half), hn::Mul (inc, hn::Set (df, 1.0f - (float) StepCorrector::taps / 2.0f))), nextCorrection (df, L.saw, i, active));
            out = hn::Add (out, ramp);
        }

        if (job.subOn)
        {
            const VF oldPolarity = hn::Load (df, L.subPolarity + i);
            VF polarity = oldPolarity;
            VF p = subPhase;
            // The sub-oscillator runs at half the frequency with a fixed width of 0.5 and its own
            // ring.
            const VF level = pulseLevel (df, p, polarity, hn::Mul (frequency, half), half, subStep, rate, active, L.sub, job, i, scratch);
            const VF b = hn::Add (level, nextCorrection (df, L.sub, i, active));
            out = hn::Mul (hn::Add (out, hn::Mul (hn::Set (df, job.subLevel), b)), hn::Set (df, 0.9f));
            hn::Store (hn::IfThenElse (active, polarity, oldPolarity), df, L.subPolarity + i);
        }

        if (job.pulseOn)
            out = hn::Mul (out, hn::Set (df, 0.9f));

        const VF wrappedPhase = hn::IfThenElse (hn::Ge (phase, one), hn::Sub (phase, one), phase);
        const VF wrappedSubPhase = hn::IfThenElse (hn::Ge (subPhase, one), hn::Sub (subPhase, one), subPhase);
        // Phases and sub phases change only in active lanes.
        hn::Store (hn::IfThenElse (active, wrappedPhase, oldPhase), df, L.phase + i);
        hn::Store (hn::IfThenElse (active, wrappedSubPhase, oldSubPhase), df, L.subPhase + i);

        const auto oldRandom = hn::Load (du, L.random + i);
        // The generator multiplies by 16807 with 32-bit wrap-around, so a nonzero seed never
        // reaches zero.
        const auto random = hn::Mul (oldRandom, hn::Set (du, 16807u));
        hn::Store (hn::IfThenElse (hn::RebindMask (du, active), random, oldRandom), du, L.random + i);
        // The bits read as a signed integer give noise spanning about ±2^31 before noiseLevel
        // scales it.
        const VF noise = hn::ConvertTo (df, hn::BitCast (di, random));
        out = hn::Add (out, hn::Mul (hn::Set (df, job.noiseLevel), noise));

        hn::Store (out, df, job.out + i);
    }
}

/** Each oscillator's pitch and width for every voice at once, oscillator by oscillator: a store's
    last lanes run into the next oscillator's first ones, which its own store then overwrites. */
static void QueueVoices (const QueueJob& job)
{
    const hn::ScalableTag<float> df;
    const float d = job.detune;
    // j runs from 0 through count: the main oscillator plus count unison ones. With d = 0.1, j =
    // 1..4 get +0.1, -0.1, +0.3 and -0.3.
    for (int j = 0; j <= job.count; ++j)
    {
        // Unison oscillator j (1..7) lies above the main one when odd, below when even.
        const float offset = ((j - 1) & 1) == 0 ? (float) j * d : -(float) (j - 1) * d;
        // Oscillator j's run of 12 lanes starts at lane 12·j, which is generally not
        // vector-aligned, hence StoreU.
        float* pitch = job.lanes->pitch + OscillatorBank::lane (0, j);
        float* width = job.lanes->width + OscillatorBank::lane (0, j);
        for (int i = 0; i < OscillatorBank::numVoices; i += (int) hn::Lanes (df))
        {
            const auto p = hn::Load (df, job.pitch + i);
            hn::StoreU (j == 0 ? p : hn::Add (p, hn::Set (df, offset)), df, pitch + i);
            hn::StoreU (hn::Load (df, job.width + i), df, width + i);
        }
    }
}

static void ProcessLanes (const Job& job)
{
    processLanes (hn::ScalableTag<float>(), job);
}

// simdTargetName uses the dispatched copy's HWY_TARGET to report which target was chosen.
static std::int64_t CurrentTarget() { return HWY_TARGET; }
} // namespace HWY_NAMESPACE
} // namespace lumora_oscillator_bank
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace lumora_oscillator_bank
{
// HWY_EXPORT builds the per-target function table that HWY_DYNAMIC_DISPATCH selects from at run
// time.
HWY_EXPORT (ProcessLanes);
HWY_EXPORT (QueueVoices);
HWY_EXPORT (CurrentTarget);
} // namespace lumora_oscillator_bank

OscillatorBank::OscillatorBank (float rate) noexcept
{
    for (int l = 0; l < size; ++l)
    {
        // The default seed is nonzero, and both polarities start at +1.
        lanes.random[l] = 16807u;
        lanes.pulsePolarity[l] = 1.0f;
        lanes.subPolarity[l] = 1.0f;
    }
    lanes.stepTable = StepCorrector::table().data();
    lumora_oscillator_bank::tapTable(); // built here, never first on the audio thread
    setSampleRate (rate);
    for (int voice = 0; voice < numVoices; ++voice)
        resetForNote (voice);
}

void OscillatorBank::seedVoice (int voice) noexcept
{
    for (int step = 1; step <= perVoice; ++step)
    {
        // step % perVoice visits oscillators 1 to 7 and then 0.
        const int l = lane (voice, step % perVoice);
        const auto r = (std::uint32_t) KivRandom::next();
        // A zero draw is replaced, and 16807 is odd, so the stored seed is never zero.
        lanes.random[l] = r == 0 ? 16807u : 16807u * r;
        const auto u = FastMath::nextRandom (lanes.random[l]);
        // The low 31 bits over 2^32 give a start phase in [0, 0.5).
        lanes.phase[l] = (float) (u & 0x7fffffffu) / 4294967296.0f;
        lanes.pulsePolarity[l] = 1.0f;
        lanes.subPolarity[l] = 1.0f;
    }
    resetForNote (voice);
}

void OscillatorBank::setSampleRate (float rate) noexcept
{
    lanes.sampleRate = rate;
    lanes.invSampleRate = 1.0f / rate;
}

void OscillatorBank::resetForNote (int voice) noexcept
{
    lanes.invSampleRate = 1.0f / lanes.sampleRate;
    for (int j = 0; j < perVoice; ++j)
    {
        const int l = lane (voice, j);
        lanes.cachedPitch[l] = -1.0f;
        lanes.frequency[l] = 0.0f;
        lanes.pulseStep[l] = 0.0f;
        lanes.subStep[l] = 0.0f;
        // The sub phase is re-derived from the main phase; for example, phase 0.4 gives 0.449.
        lanes.subPhase[l] = lanes.phase[l] * 0.5f + 0.249f;
    }
}

float OscillatorBank::pulseWidth (float envelope, const VoiceParameters::Oscillator& settings) noexcept
{
    const float amount = settings.pwmAmount;
    // A pulse that is off, or an amount that is zero, negative or NaN, gives width 0.5.
    if (! settings.pulseOn || ! (amount > 0.0f))
        return 0.5f;
    switch ((int) settings.pwmMode)
    {
        // With envelope and amount both 1, mode 0 gives 0.005; mode 1 with amount 1 gives 0.025.
        case 0: return 0.495f - 0.49f * envelope * amount;
        case 1: return 0.495f - 0.47f * amount;
        default: return 0.495f - (0.245f * settings.lfoTriangle + 0.245f) * amount;
    }
}

void OscillatorBank::queue (int voice, const float* pitches, int count, float width) noexcept
{
    // count is held to 1..8, so pitches must hold that many values.
    count = count < 1 ? 1 : (count > perVoice ? perVoice : count);
    for (int j = 0; j < count; ++j)
    {
        const int l = lane (voice, j);
        lanes.pitch[l] = pitches[j];
        lanes.width[l] = width;
        queued.set (l);
    }
}

void OscillatorBank::queueVoices (std::uint32_t voices, const float* pitch, const float* width, int count, float detune) noexcept
{
    if (voices == 0)
        return;
    // count is held to 0..7 unison oscillators.
    count = count < 0 ? 0 : (count > perVoice - 1 ? perVoice - 1 : count);
    const lumora_oscillator_bank::QueueJob job{ &lanes, pitch, width, count, detune };
    HWY_DYNAMIC_DISPATCH (lumora_oscillator_bank::QueueVoices)
    (job);
    // Voice bit v becomes lane 12·j + v. For j = 5 the run starts at lane 60, and LaneBits::add
    // carries the upper bits into word 1.
    for (int j = 0; j <= count; ++j)
        queued.add (voices, lane (0, j));
}

void OscillatorBank::process (const VoiceParameters::Oscillator& settings) noexcept
{
    // With nothing queued, out and every ring index stay as they were.
    if (! queued.any())
        return;

    // Rings are prepared only for enabled sources and before ProcessLanes, so parked columns are
    // turned round before this sample reads row index + 1.
    if (settings.pulseOn)
        lumora_oscillator_bank::prepareRing (lanes.pulse, queued);
    if (settings.sawOn)
        lumora_oscillator_bank::prepareRing (lanes.saw, queued);
    if (settings.subOscOn)
        lumora_oscillator_bank::prepareRing (lanes.sub, queued);

    const lumora_oscillator_bank::Job job{ &lanes, out, &queued,
                                           settings.pulseOn, settings.sawOn, settings.subOscOn, 0.8f * settings.subOscVolume,
                                           settings.noiseVolume * 4.656612873e-10f + 4.6566129e-20f,
                                           lanes.stepTable, &lumora_oscillator_bank::tapTable() };
    HWY_DYNAMIC_DISPATCH (lumora_oscillator_bank::ProcessLanes)
    (job);
    // The queue is cleared, so every lane must be queued again for the next sample.
    queued = {};

    constexpr int mask = StepCorrector::taps - 1;
    // Only enabled sources move their index; a disabled source's ring is neither read nor
    // advanced.
    if (settings.pulseOn)
        lanes.pulse.index = (lanes.pulse.index + 1) & mask;
    if (settings.sawOn)
        lanes.saw.index = (lanes.saw.index + 1) & mask;
    if (settings.subOscOn)
        lanes.sub.index = (lanes.sub.index + 1) & mask;
}

const char* OscillatorBank::simdTargetName() noexcept
{
    return hwy::TargetName (HWY_DYNAMIC_DISPATCH (lumora_oscillator_bank::CurrentTarget)());
}
#endif
