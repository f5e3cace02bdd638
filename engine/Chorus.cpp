// Compiled once per SIMD target; the four lines run side by side on the one the processor has.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/Chorus.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "engine/SimdMath-inl.h"

#include "engine/Chorus.h"

#include <algorithm>
#include <cmath>

#include "engine/EffectSampleRates.h"

#ifndef LUMORA_CHORUS_ONCE
    #define LUMORA_CHORUS_ONCE
namespace lumora_chorus
{
struct Job
{
    Chorus::Lines* lines;
    float* memory;
    const float* input[Chorus::numLines]; // per line: its input, per sample
    const std::int32_t* active;           // per line: nonzero where its mode is on
    float* out;                           // per sample, per line
    std::int32_t* offset;                 // scratch: per sample, per line
    float* fraction;                      // scratch: per sample, per line
    int numSamples;
};
} // namespace lumora_chorus
#endif

HWY_BEFORE_NAMESPACE();
namespace lumora_chorus
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;
using lumora_simd::HWY_NAMESPACE::readPositions;

/** A run of samples of every line whose mode is on; the others keep their state. Each lane does
    the one-line code's operations in its order, and a line touches only its own memory, so each
    group of lanes may run the whole run before the next group starts.

    A line's writes are its input, so they wait and go into the line as one copy per stretch of
    samples: a stretch ends only where a read would reach a sample it has not written yet. A line
    that stands still is not written, as it would only write back what it holds. */
void ProcessLines (const Job& job)
{
    const hn::CappedTag<float, Chorus::numLines> df;
    const hn::RebindToSigned<decltype (df)> di;
    const int n = (int) hn::Lanes (df);
    auto& l = *job.lines;
    // Locals, so the stores (which may alias anything) do not make the loop reload them.
    float* const memory = job.memory;
    const float* const* const input = job.input;
    float* const out = job.out;
    std::int32_t* const offsets = job.offset;
    float* const fractions = job.fraction;
    const int numSamples = job.numSamples;

    const auto one = hn::Set (df, 1.0f);
    const auto minusOne = hn::Set (df, -1.0f);
    const auto half = hn::Set (df, 0.5f);
    const auto oneI = hn::Set (di, 1);
    const auto twoI = hn::Set (di, 2);
    const auto zeroI = hn::Zero (di);
    const auto sweepScale = hn::Set (df, 0.15f);
    const auto toneGain = hn::Set (df, 0.6f);
    const auto toneOffset = hn::Set (df, 2.3283064e-10f);

    for (int i = 0; i < Chorus::numLines; i += n)
    {
        const auto active = hn::RebindMask (df, hn::Ne (hn::LoadU (di, job.active + i), zeroI));
        const auto activeI = hn::RebindMask (di, active);
        const auto increment = hn::LoadU (df, l.lfoIncrement + i);
        const auto delayScale = hn::LoadU (df, l.delayScale + i);
        const auto sampleRate = hn::LoadU (df, l.sampleRate + i);
        const auto length = hn::LoadU (di, l.length + i);
        const auto lastOffset = hn::Sub (length, twoI);
        const auto base = hn::LoadU (di, l.offset + i);

        auto lfo = hn::LoadU (df, l.lfoValue + i);
        auto direction = hn::LoadU (df, l.lfoDirection + i);
        auto average = hn::LoadU (df, l.lfoAverage + i);
        auto delay = hn::LoadU (df, l.delaySamples + i);
        auto interpolation = hn::LoadU (df, l.interpolationState + i);
        auto tone = hn::LoadU (df, l.toneState + i);
        auto writePosition = hn::LoadU (di, l.writePosition + i);

        // The stretch of samples whose writes wait: where it starts, and each line's write position there.
        int stretchStart = 0;
        auto stretchWrite = writePosition;
        const auto writeStretch = [&] (int end)
        {
            alignas (16) std::int32_t at[Chorus::numLines];
            hn::Store (stretchWrite, di, at);
            for (int k = 0; k < n; ++k)
            {
                const int line = i + k;
                if (job.active[line] == 0)
                    continue;
                float* const data = memory + l.offset[line];
                const int lineLength = l.length[line];
                int position = at[k];
                for (int s = stretchStart; s < end;)
                {
                    const int stretch = std::min (end - s, lineLength - position);
                    const float* const from = input[line] + s;
                    for (int t = 0; t < stretch; ++t)
                        data[position + t] = from[t];
                    s += stretch;
                    position += stretch;
                    if (position == lineLength)
                        position = 0;
                }
            }
            stretchStart = end;
            stretchWrite = writePosition;
        };

        // A triangle's step changes only where it turns.
        auto step = hn::Mul (direction, increment);
        const auto advance = [&] (hn::Vec<decltype (di)>& offset, hn::Vec<decltype (df)>& fraction)
        {
            if (! hn::AllFalse (df, hn::Or (hn::Ge (lfo, one), hn::Le (lfo, minusOne))))
            {
                direction = hn::IfThenElse (hn::Ge (lfo, one), minusOne, hn::IfThenElse (hn::Le (lfo, minusOne), one, direction));
                step = hn::Mul (direction, increment);
            }
            lfo = hn::Add (lfo, step);
            const auto sweep = hn::Add (lfo, average);
            average = hn::Mul (half, sweep);

            delay = hn::Mul (hn::Mul (delayScale, hn::Add (hn::Mul (sweepScale, sweep), half)), sampleRate);

            // The sweep stays below the used length; the clamp only matters at absurdly low rates.
            const auto whole = hn::Floor (delay);
            offset = hn::Min (hn::Max (hn::ConvertTo (di, whole), zeroI), lastOffset);
            fraction = hn::Sub (delay, whole);
        };
        const auto filter = [&] (hn::Vec<decltype (df)> newer, hn::Vec<decltype (df)> older, hn::Vec<decltype (df)> fraction, int s)
        {
            interpolation = hn::Add (hn::Mul (hn::Sub (newer, interpolation), hn::Sub (one, fraction)), older);
            tone = hn::Add (hn::Add (interpolation, toneOffset), hn::Mul (toneGain, hn::Sub (tone, interpolation)));
            hn::StoreU (tone, df, out + s * Chorus::numLines + i);

            const auto next = hn::Add (writePosition, oneI);
            writePosition = hn::IfThenElse (activeI, hn::IfThenElse (hn::Lt (next, length), next, zeroI), writePosition);
        };

        if (numSamples == 1) // the engine's single sample: nothing to gain from waiting writes
        {
            hn::Vec<decltype (di)> offset, read, behind;
            hn::Vec<decltype (df)> fraction;
            advance (offset, fraction);
            readPositions (writePosition, offset, length, read, behind);
            const auto at = hn::Add (base, writePosition);
            filter (hn::GatherIndex (df, memory, hn::Add (base, read)), hn::GatherIndex (df, memory, hn::Add (base, behind)), fraction, 0);
            // A line that stands still writes back what it holds.
            alignas (16) float inputs[Chorus::numLines];
            for (int k = 0; k < n; ++k)
                inputs[k] = input[i + k][0];
            const auto written = hn::Load (df, inputs);
            hn::ScatterIndex (hn::AllTrue (df, active) ? written : hn::IfThenElse (active, written, hn::GatherIndex (df, memory, at)), df, memory, at);
            stretchStart = 1;
        }
        else
        {
            // The triangles first, over the whole run: they never read the lines.
            for (int s = 0; s < numSamples; ++s)
            {
                hn::Vec<decltype (di)> offset;
                hn::Vec<decltype (df)> fraction;
                advance (offset, fraction);
                hn::StoreU (offset, di, offsets + s * Chorus::numLines + i);
                hn::StoreU (fraction, df, fractions + s * Chorus::numLines + i);
            }

            auto previousOffset = hn::Set (di, -1);
            auto previousRead = hn::Zero (df);
            for (int s = 0; s < numSamples; ++s)
            {
                const auto offset = hn::LoadU (di, offsets + s * Chorus::numLines + i);
                const auto fraction = hn::LoadU (df, fractions + s * Chorus::numLines + i);

                // A read of a sample the stretch has not written yet ends the stretch.
                bool fresh = false;
                if (! hn::AllFalse (di, hn::And (activeI, hn::Lt (offset, hn::Set (di, s - stretchStart + 1)))))
                {
                    writeStretch (s);
                    fresh = true;
                }

                hn::Vec<decltype (di)> read, behind;
                readPositions (writePosition, offset, length, read, behind);
                const auto newer = hn::GatherIndex (df, memory, hn::Add (base, read));
                // At an unchanged offset the sample behind the read position is the one the last
                // sample read there, unless writes went into the line in between.
                const auto older = ! fresh && hn::AllTrue (di, hn::Eq (offset, previousOffset)) ? previousRead : hn::GatherIndex (df, memory, hn::Add (base, behind));
                previousOffset = offset;
                previousRead = newer;
                filter (newer, older, fraction, s);
            }
        }
        writeStretch (numSamples);

        // A line that stands still keeps what it held.
        hn::BlendedStore (lfo, active, df, l.lfoValue + i);
        hn::BlendedStore (direction, active, df, l.lfoDirection + i);
        hn::BlendedStore (average, active, df, l.lfoAverage + i);
        hn::BlendedStore (delay, active, df, l.delaySamples + i);
        hn::BlendedStore (interpolation, active, df, l.interpolationState + i);
        hn::BlendedStore (tone, active, df, l.toneState + i);
        hn::StoreU (writePosition, di, l.writePosition + i);
    }
}

std::int64_t CurrentTarget() { return HWY_TARGET; }
} // namespace HWY_NAMESPACE
} // namespace lumora_chorus
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace lumora_chorus
{
HWY_EXPORT (ProcessLines);
HWY_EXPORT (CurrentTarget);
} // namespace lumora_chorus

namespace
{
struct LineSetting
{
    float rate;
    float delayMs;
    float startingLfoValue;
};

constexpr LineSetting settings[Chorus::numLines] = {
    { 0.4f, 6.5f, 1.0f },
    { 0.4f, 6.5f, -1.0f },
    { 0.83f, 7.0f, -1.0f },
    { 0.83f, 7.0f, 1.0f },
};

// Twice the nominal delay: the sweep reaches 0.8 of it, so the line never reads unwritten memory.
int usedLength (float delayMs, float sampleRate) noexcept
{
    return 2 * static_cast<int> (std::floor (delayMs * sampleRate * 0.001f));
}

float usableRate (float sampleRate) noexcept { return EffectSampleRates::usable (sampleRate, 44100.0f); }
} // namespace

Chorus::Chorus (float sampleRate)
{
    int total = 0;
    for (int i = 0; i < numLines; ++i)
    {
        lines.lfoValue[i] = settings[i].startingLfoValue;
        lines.lfoDirection[i] = 1.0f;
        lines.delayScale[i] = settings[i].delayMs * 0.001f;
        capacity[i] = usedLength (settings[i].delayMs, EffectSampleRates::highest);
        lines.offset[i] = total;
        total += capacity[i];
    }
    memory.assign ((size_t) total, 0.0f);

    setSampleRate (sampleRate);
}

void Chorus::setSampleRate (float sampleRate) noexcept
{
    const float newRate = usableRate (sampleRate);
    for (int i = 0; i < numLines; ++i)
    {
        lines.sampleRate[i] = newRate;
        lines.lfoIncrement[i] = 4.0f * settings[i].rate / newRate;

        // Above the highest supported rate the line keeps its full capacity (a shorter delay in
        // time); at very low rates it keeps two samples so the read positions stay inside the buffer.
        lines.length[i] = std::clamp (usedLength (settings[i].delayMs, newRate), 2, capacity[i]);
        std::fill_n (memory.begin() + lines.offset[i], lines.length[i], 0.0f);
        lines.writePosition[i] = lines.length[i] - 1;
    }
}

void Chorus::processSample (float& left, float& right, bool chorusIOn, bool chorusIIOn) noexcept
{
    if (! chorusIOn && ! chorusIIOn)
        return; // untouched, so the dry signal stays bit for bit what it was

    alignas (16) const std::int32_t active[numLines] = { chorusIOn, chorusIOn, chorusIIOn, chorusIIOn };
    alignas (16) float out[numLines];
    const lumora_chorus::Job job{ &lines, memory.data(), { &left, &right, &left, &right }, active, out, runOffset, runFraction, 1 };
    HWY_DYNAMIC_DISPATCH (lumora_chorus::ProcessLines)
    (job);
    mix (left, right, out, chorusIOn, chorusIIOn, dcBlockers);
}

void Chorus::processBlock (float* left, float* right, int numSamples, bool chorusIOn, bool chorusIIOn) noexcept
{
    if (! chorusIOn && ! chorusIIOn)
        return;

    alignas (16) const std::int32_t active[numLines] = { chorusIOn, chorusIOn, chorusIIOn, chorusIIOn };
    for (int start = 0; start < numSamples; start += maxRun)
    {
        const int count = std::min (maxRun, numSamples - start);
        const float* const l = left + start;
        const float* const r = right + start;
        const lumora_chorus::Job job{ &lines, memory.data(), { l, r, l, r }, active, runOutput, runOffset, runFraction, count };
        HWY_DYNAMIC_DISPATCH (lumora_chorus::ProcessLines)
        (job);
        // The blockers in locals over the run: the output's stores could otherwise alias them.
        DcBlocker blockers[numLines];
        std::copy (std::begin (dcBlockers), std::end (dcBlockers), blockers);
        for (int i = 0; i < count; ++i)
            mix (left[start + i], right[start + i], runOutput + i * numLines, chorusIOn, chorusIIOn, blockers);
        std::copy (std::begin (blockers), std::end (blockers), dcBlockers);
    }
}

void Chorus::mix (float& left, float& right, const float* out, bool chorusIOn, bool chorusIIOn, DcBlocker* blockers) noexcept
{
    float a = 0.0f;
    float b = 0.0f;

    if (chorusIOn)
    {
        a = blockers[lineILeft].process (out[lineILeft]);
        b = blockers[lineIRight].process (out[lineIRight]);
    }

    if (chorusIIOn)
    {
        a = blockers[lineIILeft].process (out[lineIILeft] + a);
        b = blockers[lineIIRight].process (out[lineIIRight] + b);
    }

    left += 1.35f * a;
    right += 1.35f * b;
}

const char* Chorus::simdTarget() noexcept
{
    return hwy::TargetName (HWY_DYNAMIC_DISPATCH (lumora_chorus::CurrentTarget)());
}
#endif
