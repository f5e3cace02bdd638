// Compiled once per SIMD target; the comb lanes run on the widest one the processor has.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/ReverbAlgorithm.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "engine/SimdMath-inl.h"

#include "engine/ReverbAlgorithm.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <juce_core/juce_core.h>

#include "engine/EffectSampleRates.h"
#include "engine/KivRandom.h"

#ifndef LUMORA_REVERB_ALGORITHM_ONCE
    #define LUMORA_REVERB_ALGORITHM_ONCE
namespace lumora_reverb
{
struct CombJob
{
    ReverbAlgorithm::CombLanes* lanes;
    float* memory;
    float base;  // of the read position, as a fraction of the line
    float depth; // of the modulation
    float feedback;
    const float* input;     // per sample: the toned pre-delay output every comb takes in
    float* out;             // per sample: combLanes signed comb outputs
    std::int32_t* distance; // scratch: per sample, combLanes read distances
    float* fraction;        // scratch: per sample, combLanes read fractions
    float* written;         // scratch: per sample, combLanes values for the lines
    float* sumLeft;         // per sample: the left combs' sum, unless null
    float* sumRight;        // per sample: the right combs' sum
    int numSamples;
    int writtenSinceClear; // the same for the whole run
};

struct AllPassJob
{
    float* memory;
    const std::int32_t* length;
    const std::int32_t* offset;
    std::int32_t* position; // per line: where the run starts, then where the next one does
    float* x[2];            // per side: the chain's input for each sample, then its output
    int numSamples;
};

/** One sample's comb outputs summed, left and right, in comb order. */
inline void sumCombs (const float* out, float& left, float& right) noexcept
{
    // In locals: the results may alias the outputs.
    float sumLeft = 0.0f;
    float sumRight = 0.0f;
    for (int k = 0; k < ReverbAlgorithm::numCombs; ++k)
    {
        sumLeft += out[k];
        sumRight += out[ReverbAlgorithm::numCombs + k];
    }
    left = sumLeft;
    right = sumRight;
}

/** A modulator at either end of its sweep turns round with a new random slope. */
inline void turnModulator (ReverbAlgorithm::CombLanes& lanes, int lane) noexcept
{
    const auto nextSlope = [&]
    {
        auto& seed = lanes.modulatorSeed[lane];
        seed *= 16807u;
        return 1.0f / ((0.25f + static_cast<float> (seed & 0x7fffffffu) * 3.4924597e-10f) * static_cast<float> (lanes.modulatorPeriod[lane]));
    };
    const float value = lanes.modulatorValue[lane];
    if (value >= 1.0f)
        lanes.modulatorIncrement[lane] = -nextSlope();
    if (value <= -1.0f)
        lanes.modulatorIncrement[lane] = nextSlope();
}
} // namespace lumora_reverb
#endif

HWY_BEFORE_NAMESPACE();
namespace lumora_reverb
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;
using lumora_simd::HWY_NAMESPACE::readPositions;

#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3
/** Whether the lanes' reads and writes may go through whole 16 by 16 transposes. */
constexpr bool transposes = true;

/** Sixteen rows of sixteen floats, each read at from[r], written transposed: the value at row r,
    column c goes to to[c][r]. */
HWY_INLINE void Transpose16 (const float* const* from, float* const* to)
{
    const auto pd = [] (__m512 v)
    { return _mm512_castps_pd (v); };
    __m512 a[16], b[16];
    for (int r = 0; r < 16; r += 2)
    {
        const __m512 x = _mm512_loadu_ps (from[r]);
        const __m512 y = _mm512_loadu_ps (from[r + 1]);
        a[r] = _mm512_unpacklo_ps (x, y);
        a[r + 1] = _mm512_unpackhi_ps (x, y);
    }
    for (int r = 0; r < 16; r += 4)
    {
        b[r] = _mm512_castpd_ps (_mm512_unpacklo_pd (pd (a[r]), pd (a[r + 2])));
        b[r + 1] = _mm512_castpd_ps (_mm512_unpackhi_pd (pd (a[r]), pd (a[r + 2])));
        b[r + 2] = _mm512_castpd_ps (_mm512_unpacklo_pd (pd (a[r + 1]), pd (a[r + 3])));
        b[r + 3] = _mm512_castpd_ps (_mm512_unpackhi_pd (pd (a[r + 1]), pd (a[r + 3])));
    }
    // b[4g + j] holds, in its 128-bit block k, column 4k + j of rows 4g to 4g + 3.
    for (int j = 0; j < 4; ++j)
    {
        const __m512 low = _mm512_shuffle_f32x4 (b[j], b[4 + j], _MM_SHUFFLE (1, 0, 1, 0));
        const __m512 lowNext = _mm512_shuffle_f32x4 (b[8 + j], b[12 + j], _MM_SHUFFLE (1, 0, 1, 0));
        const __m512 high = _mm512_shuffle_f32x4 (b[j], b[4 + j], _MM_SHUFFLE (3, 2, 3, 2));
        const __m512 highNext = _mm512_shuffle_f32x4 (b[8 + j], b[12 + j], _MM_SHUFFLE (3, 2, 3, 2));
        _mm512_storeu_ps (to[j], _mm512_shuffle_f32x4 (low, lowNext, _MM_SHUFFLE (2, 0, 2, 0)));
        _mm512_storeu_ps (to[4 + j], _mm512_shuffle_f32x4 (low, lowNext, _MM_SHUFFLE (3, 1, 3, 1)));
        _mm512_storeu_ps (to[8 + j], _mm512_shuffle_f32x4 (high, highNext, _MM_SHUFFLE (2, 0, 2, 0)));
        _mm512_storeu_ps (to[12 + j], _mm512_shuffle_f32x4 (high, highNext, _MM_SHUFFLE (3, 1, 3, 1)));
    }
}
#else
constexpr bool transposes = false;
HWY_INLINE void Transpose16 (const float* const*, float* const*) {}
#endif

void SumCombs (const float* out, float* sumLeft, float* sumRight, int numSamples);

/** A run of samples of every comb: modulator step, interpolated read, damped feedback write. Lanes
    do the scalar network's operations in its order, so every lane's result is the scalar one; a
    comb touches only its own line and modulator, so each group of lanes may run the whole run
    before the next group starts.

    The modulators go first, over the whole run: they never read the lines. When every comb of a
    group reads at least a run's length behind its write position, no read of the run sees the
    run's own writes, so all reads go before all writes and the writes become one contiguous copy
    per line instead of a scatter per sample. The idle lanes past the combs are not written then;
    nothing reads their outputs. */
void ProcessCombs (const CombJob& job)
{
    const hn::ScalableTag<float> df;
    const hn::RebindToSigned<decltype (df)> di;
    constexpr int count = ReverbAlgorithm::combLanes;
    constexpr int used = 2 * ReverbAlgorithm::numCombs;
    const int n = (int) hn::Lanes (df);
    auto& lanes = *job.lanes;
    // Locals, so the stores (which may alias anything) do not make the loop reload them.
    float* const memory = job.memory;
    const float* const input = job.input;
    float* const out = job.out;
    std::int32_t* const distances = job.distance;
    float* const fractions = job.fraction;
    float* const writes = job.written;
    const int numSamples = job.numSamples;

    const auto one = hn::Set (df, 1.0f);
    const auto minusOne = hn::Set (df, -1.0f);
    const auto half = hn::Set (df, 0.5f);
    const auto base = hn::Set (df, job.base);
    const auto depth = hn::Set (df, job.depth);
    const auto feedback = hn::Set (df, job.feedback);
    const auto oneI = hn::Set (di, 1);
    const auto zeroI = hn::Zero (di);
    const auto written = hn::Set (di, job.writtenSinceClear);
    const auto writtenPlusOne = hn::Add (written, oneI);

    for (int i = 0; i < count; i += n)
    {
        const auto sign = hn::LoadU (df, lanes.sign + i);
        const auto signedDepth = hn::Mul (sign, depth);
        const auto lengthMinus2 = hn::LoadU (df, lanes.lengthMinus2 + i);
        const auto damping = hn::LoadU (df, lanes.damping + i);
        const auto length = hn::LoadU (di, lanes.length + i);
        const auto lastIndex = hn::Sub (length, oneI);
        const auto offset = hn::LoadU (di, lanes.offset + i);
        const auto usedLanes = hn::FirstN (di, (size_t) std::max (0, used - i));
        auto value = hn::LoadU (df, lanes.modulatorValue + i);
        auto increment = hn::LoadU (df, lanes.modulatorIncrement + i);
        auto state = hn::LoadU (df, lanes.state + i);
        auto writeIndex = hn::LoadU (di, lanes.writeIndex + i);

        const auto advance = [&] (hn::Vec<decltype (di)>& distance, hn::Vec<decltype (df)>& fraction)
        {
            if (! hn::AllFalse (df, hn::Or (hn::Ge (value, one), hn::Le (value, minusOne))))
            {
                hn::StoreU (value, df, lanes.modulatorValue + i);
                for (int lane = i; lane < std::min (i + n, count); ++lane)
                    turnModulator (lanes, lane);
                increment = hn::LoadU (df, lanes.modulatorIncrement + i);
            }
            value = hn::Add (value, increment);

            const auto swing = hn::Mul (signedDepth, hn::Add (hn::Mul (value, half), half));
            const auto position = hn::Max (hn::Add (hn::Mul (lengthMinus2, hn::Add (base, swing)), one), one);
            // position >= 1, so truncation is the floor.
            const auto whole = hn::ConvertTo (di, position);
            distance = hn::Min (whole, lastIndex);
            fraction = hn::Sub (position, hn::ConvertTo (df, whole));
        };
        // The damped feedback of one sample from what it read; returns what the lines take in.
        const auto damp = [&] (hn::Vec<decltype (di)> distance, hn::Vec<decltype (df)> fraction, hn::Vec<decltype (df)> newerRaw,
                               hn::Vec<decltype (df)> olderRaw, int s)
        {
            // Memory not written since a clear reads as silence.
            const auto newer = hn::IfThenElseZero (hn::RebindMask (df, hn::Lt (distance, writtenPlusOne)), newerRaw);
            const auto older = hn::IfThenElseZero (hn::RebindMask (df, hn::Lt (distance, written)), olderRaw);
            const auto v = hn::Add (newer, hn::Mul (hn::Sub (older, newer), fraction));

            state = hn::Add (hn::Mul (hn::Sub (state, v), damping), v);
            hn::StoreU (hn::Mul (sign, v), df, out + s * count + i);
            return hn::Add (hn::Mul (state, feedback), hn::Set (df, input[s]));
        };
        const auto nextWriteIndex = [&]
        {
            const auto next = hn::Add (writeIndex, oneI);
            writeIndex = hn::IfThenElse (hn::Lt (next, length), next, zeroI);
        };

        if (numSamples == 1) // the engine's single sample: nothing to gain from waiting writes
        {
            hn::Vec<decltype (di)> distance, read, behind;
            hn::Vec<decltype (df)> fraction;
            advance (distance, fraction);
            readPositions (writeIndex, distance, length, read, behind);
            const auto w = damp (distance, fraction, hn::GatherIndex (df, memory, hn::Add (offset, read)),
                                 hn::GatherIndex (df, memory, hn::Add (offset, behind)), 0);
            hn::ScatterIndex (w, df, memory, hn::Add (offset, writeIndex));
            nextWriteIndex();
        }
        else
        {
            // The modulators first, over the whole run: they never read the lines.
            auto shortest = hn::Set (di, std::numeric_limits<std::int32_t>::max());
            for (int s = 0; s < numSamples; ++s)
            {
                hn::Vec<decltype (di)> distance;
                hn::Vec<decltype (df)> fraction;
                advance (distance, fraction);
                hn::StoreU (distance, di, distances + s * count + i);
                hn::StoreU (fraction, df, fractions + s * count + i);
                shortest = hn::Min (shortest, distance);
            }

            const bool apart = hn::AllFalse (di, hn::And (usedLanes, hn::Lt (shortest, hn::Set (di, numSamples))));
            const auto start = writeIndex;
            auto lastDistance = hn::Zero (di); // no distance is 0, so the first sample reads both
            auto lastNewer = hn::Zero (df);
            // With reads apart from writes, a block of 16 samples in which no comb's read distance
            // changes and no read wraps round its line reads 16 contiguous samples per line,
            // turned into the lanes by one transpose instead of a gather per sample.
            constexpr int block = 16;
            alignas (64) static const float silence[block] = {};
            alignas (64) float transposed[block * block];
            const bool byBlocks = transposes && apart && n == block;
            for (int s0 = 0; s0 < numSamples; s0 += block)
            {
                const int end = std::min (s0 + block, numSamples);
                bool fromBlock = false;
                if (byBlocks && end - s0 == block)
                {
                    const auto distance = hn::LoadU (di, distances + s0 * count + i);
                    auto same = hn::Eq (distance, distance);
                    for (int s = s0 + 1; s < end; ++s)
                        same = hn::And (same, hn::Eq (distance, hn::LoadU (di, distances + s * count + i)));
                    hn::Vec<decltype (di)> read, behind;
                    readPositions (writeIndex, distance, length, read, behind);
                    const auto inside = hn::Lt (hn::Add (read, hn::Set (di, block - 1)), length);
                    if (hn::AllFalse (di, hn::And (usedLanes, hn::Not (hn::And (same, inside)))))
                    {
                        alignas (64) std::int32_t at[block];
                        hn::Store (hn::Add (offset, read), di, at);
                        const float* rows[block];
                        float* columns[block];
                        for (int k = 0; k < block; ++k)
                        {
                            rows[k] = i + k < used ? memory + at[k] : silence;
                            columns[k] = transposed + k * block;
                        }
                        Transpose16 (rows, columns);
                        fromBlock = true;
                    }
                }

                for (int s = s0; s < end; ++s)
                {
                    const auto distance = hn::LoadU (di, distances + s * count + i);
                    const auto fraction = hn::LoadU (df, fractions + s * count + i);
                    hn::Vec<decltype (di)> read, behind;
                    readPositions (writeIndex, distance, length, read, behind);

                    // At an unchanged distance the sample before the read position is the one the
                    // last sample read there (no write of the line lands there in between).
                    const auto newerRaw = fromBlock ? hn::Load (df, transposed + (s - s0) * block) : hn::GatherIndex (df, memory, hn::Add (offset, read));
                    const auto olderRaw = hn::AllTrue (di, hn::Eq (distance, lastDistance)) ? lastNewer : hn::GatherIndex (df, memory, hn::Add (offset, behind));
                    lastNewer = newerRaw;
                    lastDistance = distance;
                    const auto w = damp (distance, fraction, newerRaw, olderRaw, s);
                    if (apart)
                        hn::StoreU (w, df, writes + s * count + i);
                    else
                        hn::ScatterIndex (w, df, memory, hn::Add (offset, writeIndex));
                    nextWriteIndex();
                }
            }

            if (apart)
            {
                alignas (64) std::int32_t first[count];
                hn::Store (start, di, first);
                // Where a lane's write position is at sample `done` of the run.
                const auto writeAt = [&] (int lane, int done)
                {
                    const int at = first[lane - i] + done;
                    return at >= lanes.length[lane] ? at - lanes.length[lane] : at;
                };
                int done = 0;
                if (byBlocks)
                {
                    // Whole blocks of 16 samples, transposed into the lines; a line that wraps
                    // round within the block takes its samples one by one.
                    alignas (64) float wrapped[block * block];
                    for (; done + block <= numSamples; done += block)
                    {
                        const float* rows[block];
                        float* columns[block];
                        bool anyWrapped = false;
                        for (int k = 0; k < block; ++k)
                        {
                            rows[k] = writes + (done + k) * count;
                            const int lane = i + k;
                            const bool inside = lane < used && writeAt (lane, done) + block <= lanes.length[lane];
                            columns[k] = inside ? memory + lanes.offset[lane] + writeAt (lane, done) : wrapped + k * block;
                            anyWrapped = anyWrapped || (lane < used && ! inside);
                        }
                        Transpose16 (rows, columns);
                        if (! anyWrapped)
                            continue;
                        for (int lane = i; lane < used; ++lane)
                        {
                            const float* const from = wrapped + (lane - i) * block;
                            if (columns[lane - i] != from)
                                continue;
                            float* const line = memory + lanes.offset[lane];
                            const int lineLength = lanes.length[lane];
                            int at = writeAt (lane, done);
                            for (int k = 0; k < block; ++k)
                            {
                                line[at] = from[k];
                                if (++at == lineLength)
                                    at = 0;
                            }
                        }
                    }
                }
                for (int lane = i; lane < std::min (i + n, used); ++lane)
                {
                    float* const line = memory + lanes.offset[lane];
                    const int lineLength = lanes.length[lane];
                    int at = writeAt (lane, done);
                    for (int s = done; s < numSamples;)
                    {
                        const int stretch = std::min (numSamples - s, lineLength - at);
                        for (int k = 0; k < stretch; ++k)
                            line[at + k] = writes[(s + k) * count + lane];
                        s += stretch;
                        at += stretch;
                        if (at == lineLength)
                            at = 0;
                    }
                }
            }
        }

        hn::StoreU (value, df, lanes.modulatorValue + i);
        hn::StoreU (state, df, lanes.state + i);
        hn::StoreU (writeIndex, di, lanes.writeIndex + i);
    }
    if (job.sumLeft != nullptr)
        SumCombs (out, job.sumLeft, job.sumRight, numSamples);
}

/** Every sample's comb sums: on 16-lane targets 16 samples at a time through one transpose, so
    each side's sum goes in lanes over the samples, in comb order. */
void SumCombs (const float* out, float* sumLeft, float* sumRight, int numSamples)
{
    constexpr int count = ReverbAlgorithm::combLanes;
    int s = 0;
    if (transposes)
    {
        const hn::ScalableTag<float> df;
        alignas (64) float combs[count * count];
        for (; s + count <= numSamples; s += count)
        {
            const float* rows[count];
            float* columns[count];
            for (int k = 0; k < count; ++k)
            {
                rows[k] = out + (s + k) * count;
                columns[k] = combs + k * count;
            }
            Transpose16 (rows, columns);
            auto left = hn::Zero (df);
            auto right = hn::Zero (df);
            for (int k = 0; k < ReverbAlgorithm::numCombs; ++k)
            {
                left = hn::Add (left, hn::Load (df, combs + k * count));
                right = hn::Add (right, hn::Load (df, combs + (ReverbAlgorithm::numCombs + k) * count));
            }
            hn::StoreU (left, df, sumLeft + s);
            hn::StoreU (right, df, sumRight + s);
        }
    }
    for (; s < numSamples; ++s)
        sumCombs (out + s * count, sumLeft[s], sumRight[s]);
}

/** A run of one all-pass line: every sample reads the line where it then writes, so no sample of
    the run reads what another wrote and the run may go in lanes. The operations are the scalar
    chain's, in its order. */
void AllPassRun (float* HWY_RESTRICT line, float* HWY_RESTRICT x, int numSamples)
{
    const hn::ScalableTag<float> df;
    const int n = (int) hn::Lanes (df);
    const auto gain = hn::Set (df, 0.68f);
    int i = 0;
    for (; i + n <= numSamples; i += n)
    {
        const auto d = hn::LoadU (df, line + i);
        const auto w = hn::Add (hn::LoadU (df, x + i), hn::Mul (gain, d));
        hn::StoreU (w, df, line + i);
        hn::StoreU (hn::Sub (d, hn::Mul (gain, w)), df, x + i);
    }
    for (; i < numSamples; ++i)
    {
        const float d = line[i];
        const float w = x[i] + 0.68f * d;
        line[i] = w;
        x[i] = d - 0.68f * w;
    }
}

/** Both chains over a run, one line after another: a line takes in only the previous line's
    output of the same sample, so each may go through the whole run before the next. */
void AllPassChains (const AllPassJob& job)
{
    for (int k = 0; k < ReverbAlgorithm::numAllPasses; ++k)
        for (int side = 0; side < 2; ++side)
        {
            const int j = 2 * k + side;
            float* const line = job.memory + job.offset[j];
            const int length = job.length[j];
            int position = job.position[j];
            for (int done = 0; done < job.numSamples;)
            {
                const int count = std::min (job.numSamples - done, length - position);
                AllPassRun (line + position, job.x[side] + done, count);
                done += count;
                position += count;
                if (position == length)
                    position = 0;
            }
            job.position[j] = position;
        }
}

std::int64_t CurrentTarget() { return HWY_TARGET; }
} // namespace HWY_NAMESPACE
} // namespace lumora_reverb
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace lumora_reverb
{
HWY_EXPORT (ProcessCombs);
HWY_EXPORT (AllPassChains);
HWY_EXPORT (CurrentTarget);
} // namespace lumora_reverb

namespace
{
// Lines shorter than this cannot hold a read position behind the write position; only sample
// rates far below any real one get here.
constexpr int shortestLine = 3;

std::uint32_t newSeed() noexcept
{
    const auto r = static_cast<std::uint32_t> (KivRandom::next());
    return r == 0 ? 20739838u : r * 16807u;
}

constexpr float periodConstants[ReverbAlgorithm::numCombs] = { 2.2675737e-05f, 2.3053664e-05f, 2.3431594e-05f,
                                                               2.3809522e-05f, 2.4187453e-05f, 2.4565383e-05f };
} // namespace

float ReverbAlgorithm::limitedCutoff (float cutoff, float rate) noexcept
{
    return std::min (cutoff, 0.49f * rate);
}

int ReverbAlgorithm::nextPrime (int n) noexcept
{
    if (n < 4)
        return n;
    for (;; ++n)
    {
        bool prime = true;
        for (int d = 2; d * d <= n; ++d)
            if (n % d == 0)
            {
                prime = false;
                break;
            }
        if (prime)
            return n;
    }
}

void ReverbAlgorithm::FilterBase::calcCoefficients (float newCutoff, float newQ, float newGain) noexcept
{
    cutoff = newCutoff;
    q = newQ;
    gain = newGain;

    const double limited = limitedCutoff (newCutoff, sampleRate);
    const double w0 = juce::MathConstants<double>::twoPi * limited / (double) sampleRate;
    const double cosW0 = std::cos (w0);
    const double alpha = std::sin (w0) / (2.0 * (double) newQ);
    const double a0 = 1.0 + alpha;

    const double b1Raw = isLowPass ? 1.0 - cosW0 : -(1.0 + cosW0);
    const double b0Raw = isLowPass ? (1.0 - cosW0) * 0.5 : (1.0 + cosW0) * 0.5;
    preciseB0 = b0Raw / a0;
    preciseB1 = b1Raw / a0;
    preciseA1 = -2.0 * cosW0 / a0;
    preciseA2 = (1.0 - alpha) / a0;
    b0 = static_cast<float> (preciseB0);
    b1 = static_cast<float> (preciseB1);
    b2 = b0;
    a1 = static_cast<float> (preciseA1);
    a2 = static_cast<float> (preciseA2);
    precise = limited < preciseBelow * (double) sampleRate;
}

void ReverbAlgorithm::FilterBase::follow (float newCutoff) noexcept
{
    if (q != 0.68f || gain != 1.0f || cutoff != newCutoff)
        calcCoefficients (newCutoff, 0.68f, 1.0f);
}

float ReverbAlgorithm::FilterBase::process (float input, float newCutoff) noexcept
{
    follow (newCutoff);
    return tick (input);
}

ReverbAlgorithm::ReverbAlgorithm (float rate)
    : sampleRate (EffectSampleRates::usable (rate, 44100.0f))
{
    for (int i = 0; i < 17; ++i)
    {
        times[(size_t) i] = 82.0f * std::exp2 (-static_cast<float> (16 - i) / 17.0f);
        gains[(size_t) i] = std::exp2 (-times[(size_t) i] / 82.0f);
    }

    const float s = std::floor (EffectSampleRates::forMemory (sampleRate));
    const auto scaled = [] (float t, float factor)
    { return std::max (nextPrime (static_cast<int> (t * factor)), shortestLine); };

    preDelayLine.length = scaled (1.0f, s);
    preDelayLine.buffer.assign ((size_t) preDelayLine.length, 0.0f);

    int combTotal = 0;
    for (int lane = 0; lane < combLanes; ++lane)
    {
        const int side = lane / numCombs;
        const int k = lane % numCombs;
        const bool even = (k % 2) == 0;
        const bool used = side < 2;
        const int length = ! used ? shortestLine
                                  : scaled (times[(size_t) k], s * (side == 0 ? (even ? 0.0020160002f : 0.0020100002f) : (even ? 0.002f : 0.0020260802f)));
        combs.length[lane] = length;
        combs.lengthMinus2[lane] = static_cast<float> (length - 2);
        combs.offset[lane] = combTotal;
        combs.writeIndex[lane] = 0;
        combs.state[lane] = 0.0f;
        combs.damping[lane] = used ? gains[(size_t) k] * 0.05f : 0.0f;
        combs.sign[lane] = ! used ? 0.0f : (even ? 1.0f : -1.0f);
        combs.modulatorValue[lane] = 0.0f;
        combs.modulatorIncrement[lane] = 0.0f;
        combs.modulatorPeriod[lane] = 1;
        combs.modulatorSeed[lane] = 1u;
        combs.out[lane] = 0.0f;
        combTotal += length;
        if (used)
            longestLine = std::max (longestLine, length);
    }
    combMemory.assign ((size_t) combTotal, 0.0f);

    int allPassTotal = 0;
    for (int j = 0; j < 2 * numAllPasses; ++j)
    {
        const int length = scaled (times[(size_t) (5 + j / 2)], s * 0.00015f);
        allPasses.length[j] = length;
        allPasses.offset[j] = allPassTotal;
        allPasses.index[j] = 0;
        allPassTotal += length;
        longestLine = std::max (longestLine, length);
    }
    allPassMemory.assign ((size_t) allPassTotal, 0.0f);
    renewAllPassPositions();
    writtenSinceClear = longestLine;

    for (int side = 0; side < 2; ++side)
        for (int k = 0; k < numCombs; ++k)
        {
            const int lane = side * numCombs + k;
            const auto seed = newSeed();
            const float periodBase = 86000.0f + 1433.3334f * static_cast<float> (k);
            const int period = std::max (1, static_cast<int> (sampleRate * 2.2675737e-05f * periodBase));
            combs.modulatorSeed[lane] = seed;
            combs.modulatorValue[lane] = 1.001f;
            combs.modulatorPeriod[lane] = period;
            combs.modulatorIncrement[lane] = 1.0f / ((0.25f + static_cast<float> (seed & 0x7fffffffu) * 3.4924597e-10f) * static_cast<float> (period));
        }

    highPass.isLowPass = false;
    for (auto* filter : { &highPass, &lowPass })
        filter->sampleRate = sampleRate;
}

void ReverbAlgorithm::clearLines() noexcept
{
    // No filling of memory here (a megabyte at 192 kHz, in one sample): until every line has been
    // written through once, what was written before the clear reads as silence.
    writtenSinceClear = 0;
}

void ReverbAlgorithm::applySettings (const Settings& settings) noexcept
{
    if (lastModulationSize != settings.modulationSize)
    {
        lastModulationSize = settings.modulationSize;
        const float opening = 1.0f - settings.modulationSize;
        const float p = opening * opening * 88200.0f + 1000.0f;
        for (int side = 0; side < 2; ++side)
            for (int k = 0; k < numCombs; ++k)
            {
                const int lane = side * numCombs + k;
                combs.modulatorPeriod[lane] = std::max (1, static_cast<int> (sampleRate * p * periodConstants[k]));
                combs.modulatorValue[lane] = 0.0f;
            }
    }

    auto& line = preDelayLine;
    if (line.setting != settings.preDelay)
    {
        const int n = line.length;
        line.setting = settings.preDelay;
        const int d = static_cast<int> (std::floor (settings.preDelay * static_cast<float> (n - 2) + 1.0f));
        line.distance = std::clamp (d, 1, n - 1);
    }
}

float ReverbAlgorithm::preDelayAndTone (float left, float right, const Settings& settings) noexcept
{
    auto& line = preDelayLine;
    int read = line.writeIndex - line.distance;
    if (read < 0)
        read += line.length;
    const float delayed = line.buffer[(size_t) read];
    line.buffer[(size_t) line.writeIndex] = (left + right) * 0.25f;
    if (++line.writeIndex >= line.length)
        line.writeIndex = 0;

    const float highPassed = highPass.process (delayed, 10.0f + 20000.0f * settings.highPassAmount);
    return lowPass.process (highPassed, 10.0f + 20000.0f * settings.lowPassAmount);
}

void ReverbAlgorithm::preDelayAndToneRun (const float* left, const float* right, float* toned, int numSamples,
                                          const Settings& settings) noexcept
{
    // The cutoffs are the same for every sample of the run; the filters and the write position
    // live in locals over it, since the line's stores could otherwise alias them.
    highPass.follow (10.0f + 20000.0f * settings.highPassAmount);
    lowPass.follow (10.0f + 20000.0f * settings.lowPassAmount);
    auto high = highPass;
    auto low = lowPass;
    float* const buffer = preDelayLine.buffer.data();
    const int length = preDelayLine.length;
    const int distance = preDelayLine.distance;
    int write = preDelayLine.writeIndex;
    for (int i = 0; i < numSamples; ++i)
    {
        int read = write - distance;
        if (read < 0)
            read += length;
        const float delayed = buffer[read];
        buffer[write] = (left[i] + right[i]) * 0.25f;
        if (++write >= length)
            write = 0;
        toned[i] = low.tick (high.tick (delayed));
    }
    preDelayLine.writeIndex = write;
    highPass = high;
    lowPass = low;
}

void ReverbAlgorithm::runCombs (const Settings& settings, const float* input, float* out, int numSamples, float* sumLeft,
                                float* sumRight) noexcept
{
    lumora_reverb::CombJob job;
    job.lanes = &combs;
    job.memory = combMemory.data();
    job.base = 0.495f * settings.decay;
    job.depth = 0.1f * settings.modulationDepth;
    job.feedback = 0.99f * settings.decay;
    job.input = input;
    job.out = out;
    job.distance = run.distance;
    job.fraction = run.fraction;
    job.written = run.written;
    job.sumLeft = sumLeft;
    job.sumRight = sumRight;
    job.numSamples = numSamples;
    job.writtenSinceClear = writtenSinceClear;
    HWY_DYNAMIC_DISPATCH (lumora_reverb::ProcessCombs)
    (job);
}

void ReverbAlgorithm::process (float left, float right, const Settings& settings, float& wetLeft, float& wetRight) noexcept
{
    applySettings (settings);
    processOne (left, right, settings, wetLeft, wetRight);
}

void ReverbAlgorithm::processBlock (const float* left, const float* right, float* wetLeft, float* wetRight, int numSamples,
                                    const Settings& settings) noexcept
{
    applySettings (settings);
    for (int start = 0; start < numSamples;)
    {
        // Until every line has been written through once after a clear, sample by sample.
        if (writtenSinceClear < longestLine)
        {
            processOne (left[start], right[start], settings, wetLeft[start], wetRight[start]);
            ++start;
            continue;
        }

        const int count = std::min (maxRun, numSamples - start);
        preDelayAndToneRun (left + start, right + start, run.toned, count, settings);
        runCombs (settings, run.toned, run.combOut, count, run.sumLeft, run.sumRight);
        std::copy (run.sumLeft, run.sumLeft + count, run.xLeft);
        std::copy (run.sumRight, run.sumRight + count, run.xRight);

        std::int32_t positions[2 * numAllPasses];
        for (int j = 0; j < 2 * numAllPasses; ++j)
            positions[j] = allPasses.index[j] + allPasses.step;
        lumora_reverb::AllPassJob job{ allPassMemory.data(), allPasses.length, allPasses.offset, positions, { run.xLeft, run.xRight }, count };
        HWY_DYNAMIC_DISPATCH (lumora_reverb::AllPassChains)
        (job);
        for (int j = 0; j < 2 * numAllPasses; ++j)
            allPasses.index[j] = positions[j];
        allPasses.step = 0;
        renewAllPassPositions();

        const float mix = settings.allPassMix;
        for (int i = 0; i < count; ++i)
        {
            wetLeft[start + i] = (1.0f - mix) * run.sumLeft[i] + mix * run.xLeft[i];
            wetRight[start + i] = (1.0f - mix) * run.sumRight[i] + mix * run.xRight[i];
        }
        start += count;
    }
}

void ReverbAlgorithm::processOne (float left, float right, const Settings& settings, float& wetLeft, float& wetRight) noexcept
{
    const float toned = preDelayAndTone (left, right, settings);
    runCombs (settings, &toned, combs.out, 1, nullptr, nullptr);

    float sumLeft, sumRight;
    lumora_reverb::sumCombs (combs.out, sumLeft, sumRight);
    // The chains, left and right side by side. Memory not written since a clear reads as silence.
    float xLeft = sumLeft;
    float xRight = sumRight;
    const int step = allPasses.step;
    const auto allPass = [&] (int j, float x, bool fresh)
    {
        float* const at = allPasses.start[j] + step;
        const float d = fresh && writtenSinceClear < allPasses.length[j] ? 0.0f : *at;
        const float w = x + 0.68f * d;
        *at = w;
        return d - 0.68f * w;
    };
    if (writtenSinceClear >= longestLine)
    {
    #pragma GCC unroll 11
        for (int k = 0; k < numAllPasses; ++k)
        {
            xLeft = allPass (2 * k, xLeft, false);
            xRight = allPass (2 * k + 1, xRight, false);
        }
    }
    else
    {
        for (int k = 0; k < numAllPasses; ++k)
        {
            xLeft = allPass (2 * k, xLeft, true);
            xRight = allPass (2 * k + 1, xRight, true);
        }
    }
    if (++allPasses.step == allPasses.steps)
        renewAllPassPositions();
    if (writtenSinceClear < longestLine)
        ++writtenSinceClear;

    const float mix = settings.allPassMix;
    wetLeft = (1.0f - mix) * sumLeft + mix * xLeft;
    wetRight = (1.0f - mix) * sumRight + mix * xRight;
}

void ReverbAlgorithm::renewAllPassPositions() noexcept
{
    int steps = std::numeric_limits<int>::max();
    for (int j = 0; j < 2 * numAllPasses; ++j)
    {
        auto& index = allPasses.index[j];
        index += allPasses.step;
        if (index >= allPasses.length[j])
            index -= allPasses.length[j];
        allPasses.start[j] = allPassMemory.data() + allPasses.offset[j] + index;
        steps = std::min (steps, allPasses.length[j] - index);
    }
    allPasses.step = 0;
    allPasses.steps = steps;
}

const char* ReverbAlgorithm::simdTarget() noexcept
{
    return hwy::TargetName (HWY_DYNAMIC_DISPATCH (lumora_reverb::CurrentTarget)());
}
#endif
