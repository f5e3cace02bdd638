/*
 * Runs a two-channel feedback echo. Parameter callbacks on any thread are turned into per-channel
 * atomics: target time as a fraction of the line, feedback, gains and tone. processBlock on the
 * audio thread does any pending clear and recomputes the tone filters when the tone changed. It
 * then calls processLines, which copies each line's state into locals and works through runs of up
 * to 64 samples. A run whose time is settled and whose reads lie a run behind its writes takes the
 * block path processApart. Any other run goes sample by sample through LineState::process, which
 * computes the same result.
 */
#include "engine/DelayEngine.h"

#include <algorithm>
#include <cmath>

#include "engine/EffectSampleRates.h"
#include "processor/DelaySyncDivision.h"
#include "processor/ParameterIds.h"
#include "processor/Params.h"

namespace ids = ParameterIds;

namespace
{
/** Soft clip: about the identity for small signals, bounded by 1. */
inline float softClip (float x) noexcept
{
    // For small x, c is about 6 and the result about x; for large |x| it tends to ±1. For example,
    // x = 0.5 gives a = 1, c = 10 and 10/22 ≈ 0.45.
    const float a = std::abs (2.0f * x);
    const float c = (a + 3.0f) * a + 6.0f;
    return 2.0f * x * c / (c * a + 12.0f);
}

/** One sample of the feedback path's tone low-passes and DC blocker, on the states given; the
    blocker's last input is then lowPass2. */
inline float toneAndBlock (float u, float toneCoefficient, float dcPole, float& lowPass1, float& lowPass2, float& dcLastOutput) noexcept
{
    // A one-pole low-pass at the tone coefficient feeds a fixed one-pole taking 0.875 of its
    // input, then a DC blocker whose previous input is the old lowPass2.
    lowPass1 += toneCoefficient * (u - lowPass1);
    const float previousLowPass2 = lowPass2;
    lowPass2 = 0.875f * lowPass1 + 0.125f * lowPass2;
    const float out = dcPole * dcLastOutput + lowPass2 - previousLowPass2;
    dcLastOutput = out;
    return out;
}
} // namespace

DelayEngine::DelayEngine (Params& parameterSet) : params (parameterSet) {}

DelayEngine::~DelayEngine() { params.removeListenerFromAllParameters (this); }

void DelayEngine::parameterChanged (const juce::String& parameterId, float v)
{
    // A value that is not finite is treated as 0 for every parameter.
    if (! std::isfinite (v))
        v = 0.0f;

    if (parameterId == ids::delayDryWet)
    {
        wetGain.store (v, std::memory_order_relaxed);
        // Dry stays at 1 up to the middle and then falls to 0; for example, 0.75 gives a dry gain
        // of 0.5.
        dryGain.store (v < 0.5f ? 1.0f : 2.0f - 2.0f * v, std::memory_order_relaxed);
        if (v == 0.0f)
            requestClear(); // so no old echo returns when the mix is raised again
    }
    else if (parameterId == ids::delayTime)
    {
        time.store (v, std::memory_order_relaxed);
        updateTimes();
    }
    else if (parameterId == ids::delaySync)
    {
        sync.store (v > 0.5f, std::memory_order_relaxed);
        updateTimes();
    }
    else if (parameterId == ids::delaySpread)
    {
        // Below the middle the left factor shrinks to 0.5 at 0, above it the right factor shrinks
        // to 0.5 at 1, and at 0.5 both are 1. Feedback depends on these factors, so it is
        // re-derived too.
        leftFactor.store (v < 0.5f ? v + 0.5f : 1.0f, std::memory_order_relaxed);
        rightFactor.store (v < 0.5f ? 1.0f : 1.5f - v, std::memory_order_relaxed);
        updateTimes();
        updateFeedback();
    }
    else if (parameterId == ids::delayTone)
    {
        toneValue.store (v, std::memory_order_relaxed);
    }
    else if (parameterId == ids::delayFeedback)
    {
        // The value is squared here and square-rooted in updateFeedback, so the feedback ends up
        // linear in it.
        feedbackAmount.store (v * v, std::memory_order_relaxed);
        updateFeedback();
    }
}

void DelayEngine::updateTimes() noexcept
{
    float t;
    if (sync.load (std::memory_order_relaxed))
    {
        // A tempo of zero or below (stored from a broken host) holds the time at the longest.
        const float bpm = tempo.load (std::memory_order_relaxed);
        const float value = delaySyncDivision (time.load (std::memory_order_relaxed)).value;
        // The division value is divided by the tempo; a tempo that is zero, negative or not finite
        // gives the full line.
        t = bpm > 0.0f && std::isfinite (bpm) ? value / bpm : 1.0f;
    }
    else
    {
        // 2.9957323 is ln 20, so time 0 gives 0.0521 - 0.0421 = 0.01 and time 1 gives 20 × 0.0521
        // - 0.0421 = 1.0.
        t = std::exp (2.9957323f * time.load (std::memory_order_relaxed)) * 0.052105263f - 0.042105265f;
    }

    const auto limited = [] (float x)
    { return std::max (std::min (x, 1.0f), 0.01f); };
    // Targets are fractions of a line holding four seconds of memory, so the limits 0.01 and 1
    // mean 40 ms and 4 s at rates up to 768 kHz.
    targetTimes[0].store (limited (t * leftFactor.load (std::memory_order_relaxed)), std::memory_order_relaxed);
    targetTimes[1].store (limited (t * rightFactor.load (std::memory_order_relaxed)), std::memory_order_relaxed);
}

void DelayEngine::updateFeedback() noexcept
{
    const float amount = feedbackAmount.load (std::memory_order_relaxed);
    // f is about 0.995 times the parameter value. When spread halves the right time (rightFactor
    // 0.5), the left side gets 0.75 f and the right side keeps f.
    const float f = amount > 0.0f ? std::sqrt (0.99f * amount) : 0.0f;
    // The channel with the shorter time keeps the full feedback.
    feedbacks[0].store (f * (0.5f + 0.5f * rightFactor.load (std::memory_order_relaxed)), std::memory_order_relaxed);
    feedbacks[1].store (f * (0.5f + 0.5f * leftFactor.load (std::memory_order_relaxed)), std::memory_order_relaxed);
}

void DelayEngine::updateAllParameters()
{
    for (auto* id : { &ids::delayDryWet, &ids::delayTime, &ids::delaySync, &ids::delaySpread, &ids::delayTone, &ids::delayFeedback })
        parameterChanged (*id, params.getParameterValue (*id));
}

void DelayEngine::setTempo (float bpm) noexcept
{
    if (bpm == tempo.load (std::memory_order_relaxed))
        return;
    tempo.store (bpm, std::memory_order_relaxed);
    // A tempo outside this range is still stored, so a later time or sync change computes with it,
    // and updateTimes then falls back to the full line only for tempos at or below 0.
    if (bpm > 1.0f && bpm < 1000.0f)
        updateTimes();
}

void DelayEngine::rebuildLines (float rate)
{
    for (auto& line : lines)
        line.build (rate);
    // build leaves the tone coefficient at 0 and the DC pole at 1; -1 makes the next processBlock
    // apply the current tone.
    appliedTone = -1.0f;
}

void DelayEngine::prepare (float sampleRate)
{
    rebuildLines (EffectSampleRates::usable (sampleRate, 41000.0f));
}

void DelayEngine::setSampleRate (float sampleRate)
{
    const float rate = EffectSampleRates::usable (sampleRate, 41000.0f);
    // Comparing with the rate the lines were built for keeps the audio thread from allocating
    // unless the rate really changed.
    if (rate != lines[0].sampleRate)
        rebuildLines (rate); // fallback: the host changed rate without preparing
}

void DelayEngine::DelayLine::build (float rate)
{
    sampleRate = rate;
    const float memoryRate = EffectSampleRates::forMemory (rate);
    // Four seconds at the memory rate, plus one: 48 kHz gives 192001 samples.
    buffer.assign ((size_t) std::floor (4.0f * memoryRate + 1.0f), 0.0f);
    length = static_cast<int> (buffer.size());
    writePosition = length - 1;
    // The new buffer is all zeros, so it counts as fully written and its reads need no silence
    // check.
    writtenSinceClear = length;
    offset = 0;

    // 2000 steps at 44.1 kHz, scaled with the rate so the glide takes the same time in seconds;
    // each step moves a one-pole fraction of the way to the target.
    smootherSteps = (double) rate * 2000.0 / 44100.0;
    smootherCoefficient = 1.0 / (smootherSteps + 1.0);
    currentTime = 0.0;
    rateFactor = std::min (44100.0f / rate, 1.0f);
    toneCoefficient = 0.0f;
    dcPole = 1.0f;
    lowPass1 = lowPass2 = dcLastInput = dcLastOutput = 0.0f;
}

void DelayEngine::DelayLine::setTone (float v) noexcept
{
    const float s = rateFactor;
    float fs;
    if (v <= 0.5f)
    {
        // The lower half moves only the low-pass: v = 0 gives a = 0.15 and fs = 0.0225 ×
        // rateFactor, and v = 0.5 gives fs = rateFactor.
        const float a = 1.7f * v + 0.14999998f;
        fs = s * a * a;
        dcPole = 0.999f;
    }
    else
    {
        // The upper half keeps the low-pass open and lowers the DC pole, which raises the
        // blocker's cutoff: v = 1 at rateFactor 1 gives 0.999 - 0.7225 = 0.2765.
        const float a = 1.7f * v - 0.85f;
        fs = s;
        dcPole = 0.999f - s * a * a;
    }

    const float q = 0.38f * fs;
    const float b = 0.9988f - 0.24662f * fs + (0.71174f * fs + 0.4955f) * q * q;
    const float x = -0.38f * juce::MathConstants<float>::pi * fs * b;
    const float x2 = x * x;
    // This is a fifth-order Taylor expansion of 1 - e^x, so the coefficient is about 1 -
    // exp(-0.38π fs b); fs = 1 gives b ≈ 0.93 and a coefficient of about 0.67.
    toneCoefficient = -x - x2 / 2.0f - x2 * x / 6.0f - x2 * x2 / 24.0f - x2 * x2 * x / 120.0f;
}

void DelayEngine::DelayLine::clear() noexcept
{
    // Filling 4 s of memory in one sample is a dropout at high rates: the line instead reads as
    // silence wherever nothing has been written since, which sounds the same.
    writtenSinceClear = 0;
    writePosition = static_cast<int> (buffer.size()) - 1;
    lowPass1 = lowPass2 = dcLastInput = dcLastOutput = 0.0f;
}

inline void DelayEngine::LineState::process (float* data, float& signal, float targetTime, float feedback, float dry, float wet) noexcept
{
    // The glide steps only while it is more than 1e-7 from the target, so a settled line keeps its
    // offset.
    if (std::abs ((double) targetTime - currentTime) > 1.0e-7)
    {
        currentTime = (currentTime * smootherSteps + (double) targetTime) * smootherCoefficient;
        offset = std::clamp (static_cast<int> ((double) (length - 1) * currentTime), 0, length - 1);
    }

    int readPosition = writePosition - offset;
    if (readPosition < 0)
        readPosition += length;
    float delayed = data[readPosition];
    // After a clear, only offsets from 1 up to the number of samples written since can hold new
    // data; 10 writes make offsets 1 to 10 audible. Counting stops at the length, where this check
    // is skipped.
    if (writtenSinceClear < length)
    {
        // The newest sample is one back, the oldest (offset 0) a whole line back.
        if (! (offset >= 1 && offset <= writtenSinceClear))
            delayed = 0.0f;
        ++writtenSinceClear;
    }

    // The input enters at a fifth and the echo leaves at 5 × wet, so the soft clip in the loop
    // acts at five times the signal level.
    const float u = feedback * delayed + 0.2f * signal;
    const float out = toneAndBlock (u, toneCoefficient, dcPole, lowPass1, lowPass2, dcLastOutput);
    dcLastInput = lowPass2;
    data[writePosition] = softClip (out);
    if (++writePosition == length)
        writePosition = 0;

    signal = signal * dry + 5.0f * delayed * wet;
}

bool DelayEngine::LineState::canRunApart (int count, float targetTime) const noexcept
{
    // Within a run all reads come before all writes, so no read may land on a slot the same run
    // writes. Sample k reads offset slots behind the run's start plus k, which is only safe when
    // offset ≥ count; with count 64 and offset 63, sample 63 would read the slot sample 0 writes.
    return ! (std::abs ((double) targetTime - currentTime) > 1.0e-7) && offset >= count;
}

void DelayEngine::LineState::readRun (const float* data, float* delayed, int count) noexcept
{
    int read = writePosition - offset;
    if (read < 0)
        read += length;
    for (int s = 0; s < count;)
    {
        // The copy goes in stretches that end at the buffer's end, and the read index then wraps
        // to 0.
        const int stretch = std::min (count - s, length - read);
        for (int k = 0; k < stretch; ++k)
            delayed[s + k] = data[read + k];
        s += stretch;
        read += stretch;
        if (read == length)
            read = 0;
    }
    if (writtenSinceClear < length)
    {
        // A sample reads as silence until the line has been written as far back as it reads.
        const int silent = std::clamp (offset - writtenSinceClear, 0, count);
        std::fill_n (delayed, silent, 0.0f);
        writtenSinceClear = std::min (writtenSinceClear + count, length);
    }
}

void DelayEngine::LineState::writeRun (float* data, const float* filtered, int count) noexcept
{
    for (int s = 0; s < count;)
    {
        const int stretch = std::min (count - s, length - writePosition);
        float* const to = data + writePosition;
        const float* const from = filtered + s;
        for (int k = 0; k < stretch; ++k)
            to[k] = softClip (from[k]);
        s += stretch;
        writePosition += stretch;
        if (writePosition == length)
            writePosition = 0;
    }
}

void DelayEngine::processApart (LineState& l, LineState& r, float* leftData, float* rightData, float* left, float* right, int count,
                                float feedbackLeft, float feedbackRight, float dry, float wet) noexcept
{
    alignas (16) float delayedLeft[maxRun], delayedRight[maxRun];
    alignas (16) float filteredLeft[maxRun], filteredRight[maxRun];
    l.readRun (leftData, delayedLeft, count);
    r.readRun (rightData, delayedRight, count);
    for (int s = 0; s < count; ++s)
    {
        filteredLeft[s] = feedbackLeft * delayedLeft[s] + 0.2f * left[s];
        filteredRight[s] = feedbackRight * delayedRight[s] + 0.2f * right[s];
    }

    // The filters' serial chains, both sides in one loop so they overlap, with their states in
    // locals; the operations are the ones process does, in its order.
    struct Filter
    {
        float lowPass1, lowPass2, dcPole, dcLastOutput, toneCoefficient;

        explicit Filter (const LineState& line) noexcept
            : lowPass1 (line.lowPass1), lowPass2 (line.lowPass2), dcPole (line.dcPole), dcLastOutput (line.dcLastOutput),
              toneCoefficient (line.toneCoefficient)
        {
        }

        float operator() (float u) noexcept { return toneAndBlock (u, toneCoefficient, dcPole, lowPass1, lowPass2, dcLastOutput); }

        void storeInto (LineState& line) const noexcept
        {
            line.lowPass1 = lowPass1;
            line.lowPass2 = lowPass2;
            line.dcLastOutput = dcLastOutput;
            // The blocker's last input is set as process sets it, to the new lowPass2.
            line.dcLastInput = lowPass2;
        }
    };
    Filter filterLeft (l), filterRight (r);
    for (int s = 0; s < count; ++s)
    {
        filteredLeft[s] = filterLeft (filteredLeft[s]);
        filteredRight[s] = filterRight (filteredRight[s]);
    }
    filterLeft.storeInto (l);
    filterRight.storeInto (r);

    // Writes come only after every read of the run, which canRunApart made valid.
    l.writeRun (leftData, filteredLeft, count);
    r.writeRun (rightData, filteredRight, count);
    for (int s = 0; s < count; ++s)
    {
        left[s] = left[s] * dry + 5.0f * delayedLeft[s] * wet;
        right[s] = right[s] * dry + 5.0f * delayedRight[s] * wet;
    }
}

void DelayEngine::processLines (float* left, float* right, int numSamples, float dry, float wet) noexcept
{
    const float timeLeft = targetTimes[0].load (std::memory_order_relaxed);
    const float timeRight = targetTimes[1].load (std::memory_order_relaxed);
    const float feedbackLeft = feedbacks[0].load (std::memory_order_relaxed);
    const float feedbackRight = feedbacks[1].load (std::memory_order_relaxed);

    if (numSamples == 1) // a copy of the state would cost more than the sample
    {
        lines[0].process (lines[0].buffer.data(), *left, timeLeft, feedbackLeft, dry, wet);
        lines[1].process (lines[1].buffer.data(), *right, timeRight, feedbackRight, dry, wet);
        return;
    }

    // Both sides in one loop, so their serial chains overlap.
    LineState l = lines[0];
    LineState r = lines[1];
    float* const leftData = lines[0].buffer.data();
    float* const rightData = lines[1].buffer.data();
    for (int start = 0; start < numSamples; start += maxRun)
    {
        const int count = std::min (maxRun, numSamples - start);
        // Both sides must qualify, since processApart runs them together. Otherwise the run goes
        // sample by sample, where the glide can move the offset.
        if (l.canRunApart (count, timeLeft) && r.canRunApart (count, timeRight))
        {
            processApart (l, r, leftData, rightData, left + start, right + start, count, feedbackLeft, feedbackRight, dry, wet);
            continue;
        }
        for (int i = start; i < start + count; ++i)
        {
            l.process (leftData, left[i], timeLeft, feedbackLeft, dry, wet);
            r.process (rightData, right[i], timeRight, feedbackRight, dry, wet);
        }
    }
    // Assigning through the LineState base copies only the state back and leaves each buffer
    // untouched.
    static_cast<LineState&> (lines[0]) = l;
    static_cast<LineState&> (lines[1]) = r;
}

void DelayEngine::processBlock (float* left, float* right, int numSamples) noexcept
{
    // Settings another thread changes during the run take effect with the next run.
    if (clearRequest.load (std::memory_order_relaxed) && clearRequest.exchange (false, std::memory_order_relaxed))
        for (auto& line : lines)
            line.clear();

    // When the wet gain is at or below 0.00001 or not a number, or no line is built, the signal
    // passes untouched and the lines neither advance nor record.
    const float wet = wetGain.load (std::memory_order_relaxed);
    if (! (wet > 0.00001f) || lines[0].length == 0)
        return;

    const float tone = toneValue.load (std::memory_order_relaxed);
    // appliedTone is -1 after a rebuild, so the filters get their coefficients before the first
    // run.
    if (tone != appliedTone)
    {
        appliedTone = tone;
        for (auto& line : lines)
            line.setTone (tone);
    }

    processLines (left, right, numSamples, dryGain.load (std::memory_order_relaxed), wet);
}

void DelayEngine::processSample (float& left, float& right) noexcept
{
    // One sample takes the single-sample path of processLines, which works on the lines without
    // copying their state.
    processBlock (&left, &right, 1);
}
