/*
 * Turns the reverb parameters into atomics that the audio thread reads, and mixes the wet output
 * of a ReverbAlgorithm into the stereo signal in place. parameterChanged may run on any thread and
 * only stores derived values. processSample and processBlock each call beginRun first, which gives
 * the wet gain and carries out a pending clear. They then take one snapshot of the settings and
 * mix dry and wet with it. The network is rebuilt by prepare, or by setSampleRate when the usable
 * rate differs from the network's.
 */
#include "engine/ReverbEngine.h"

#include <algorithm>
#include <cmath>

#include "engine/EffectSampleRates.h"
#include "processor/ParameterIds.h"
#include "processor/Params.h"

namespace ids = ParameterIds;

ReverbEngine::ReverbEngine (Params& parameterSet) : params (parameterSet) {}

ReverbEngine::~ReverbEngine() { params.removeListenerFromAllParameters (this); }

void ReverbEngine::parameterChanged (const juce::String& parameterId, float v)
{
    // A non-finite value is treated as 0, which for the mix means fully dry.
    if (! std::isfinite (v))
        v = 0.0f;

    if (parameterId == ids::reverbDryWet)
    {
        // Wet rises as 0.5 v squared, while dry stays at 1 up to the middle and then falls
        // linearly. For example, v = 0.5 gives wet 0.125 and dry 1, and v = 1 gives wet 0.5 and
        // dry 0. Wet is 0 only at v = 0, where dry is 1, so skipping the network then leaves the
        // samples exactly as the mix asks.
        wetGain.store (0.5f * v * v, std::memory_order_relaxed);
        dryGain.store (v < 0.5f ? 1.0f : 2.0f - 2.0f * v, std::memory_order_relaxed);
        if (v == 0.0f)
            requestClear(); // so no old tail returns when the mix is raised again
    }
    else if (parameterId == ids::reverbDelay)
    {
        preDelay.store (v * v, std::memory_order_relaxed);
    }
    else if (parameterId == ids::reverbSize)
    {
        // Maps 0..1 onto the 0.03..1 decay range. At v = 0 the exponential is about 20, giving
        // 1.0510527 - 1.0210527 = 0.03; at v = 1 it is 1, giving 1.0.
        decay.store (1.0510527f - 0.051052634f * std::exp (2.9957323f - 2.9957323f * v), std::memory_order_relaxed);
    }
    else if (parameterId == ids::reverbTone)
    {
        // The lower half opens the low-pass and the upper half raises the high-pass, each on a
        // fourth power. v = 0 gives a low-pass amount of about 0.004, v = 0.5 gives 1 with no
        // high-pass, and v = 1 gives a high-pass amount of about 0.32.
        if (v <= 0.5f)
        {
            const float a = 1.5f * v + 0.25f;
            lowPassAmount.store (a * a * a * a, std::memory_order_relaxed);
            highPassAmount.store (0.0f, std::memory_order_relaxed);
        }
        else
        {
            const float a = 1.5f * v - 0.75f;
            lowPassAmount.store (1.0f, std::memory_order_relaxed);
            highPassAmount.store (a * a * a * a, std::memory_order_relaxed);
        }
    }
}

void ReverbEngine::prepare (float sampleRate)
{
    algorithm = std::make_unique<ReverbAlgorithm> (sampleRate);
}

void ReverbEngine::setSampleRate (float sampleRate)
{
    const float rate = EffectSampleRates::usable (sampleRate, 44100.0f);
    if (algorithm == nullptr || algorithm->getSampleRate() != rate)
        prepare (rate); // fallback: the host changed rate without preparing
}

void ReverbEngine::processBlock (float* left, float* right, int numSamples) noexcept
{
    // A parameter that another thread changes during the run takes effect with the next run.
    const float wet = beginRun();
    if (wet == 0.0f)
        return;

    const auto settings = currentSettings();
    const float dry = dryGain.load (std::memory_order_relaxed);
    // Runs are at most 256 samples, the size of the stack buffers. The network reads each run's
    // input before the mixing loop overwrites it in place.
    constexpr int chunk = 256;
    alignas (64) float wetLeft[chunk];
    alignas (64) float wetRight[chunk];
    for (int start = 0; start < numSamples; start += chunk)
    {
        const int count = std::min (chunk, numSamples - start);
        algorithm->processBlock (left + start, right + start, wetLeft, wetRight, count, settings);
        for (int i = 0; i < count; ++i)
        {
            left[start + i] = left[start + i] * dry + wetLeft[i] * wet;
            right[start + i] = right[start + i] * dry + wetRight[i] * wet;
        }
    }
}

float ReverbEngine::beginRun() noexcept
{
    const float wet = wetGain.load (std::memory_order_relaxed);
    if (wet == 0.0f || algorithm == nullptr)
        return 0.0f;
    // The plain load spares a block with no request the read-modify-write, and the exchange makes
    // each request clear the lines once. A clear requested while wet is 0 stays pending until the
    // mix is raised, because the early return above skips it.
    if (clearRequest.load (std::memory_order_relaxed) && clearRequest.exchange (false, std::memory_order_relaxed))
        algorithm->clearLines();
    return wet;
}

ReverbAlgorithm::Settings ReverbEngine::currentSettings() const noexcept
{
    ReverbAlgorithm::Settings settings;
    settings.preDelay = preDelay.load (std::memory_order_relaxed);
    settings.decay = decay.load (std::memory_order_relaxed);
    settings.lowPassAmount = lowPassAmount.load (std::memory_order_relaxed);
    settings.highPassAmount = highPassAmount.load (std::memory_order_relaxed);
    settings.modulationSize = modulationSize;
    settings.modulationDepth = modulationDepth;
    settings.allPassMix = allPassMix;
    return settings;
}

void ReverbEngine::processSample (float& left, float& right) noexcept
{
    const float wet = beginRun();
    if (wet == 0.0f)
        return;

    const auto settings = currentSettings();
    float wetLeft, wetRight;
    algorithm->process (left, right, settings, wetLeft, wetRight);
    const float dry = dryGain.load (std::memory_order_relaxed);
    left = left * dry + wetLeft * wet;
    right = right * dry + wetRight * wet;
}
