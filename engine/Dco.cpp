/*
 * Makes one voice's oscillator sample. A main phase in [0, 1) drives the pulse and the saw, and a
 * half-speed phase drives the sub square; each enabled source adds into out, and noise is added
 * last. The frequency is recomputed only when the pitch changes. resetForNote clears that cache
 * and re-derives the sub phase from the main phase, and setSampleRate ends with such a reset.
 */
#include "engine/Dco.h"

#include <algorithm>

#include "engine/EngineState.h"
#include "engine/FastMath.h"
#include "engine/KivRandom.h"

namespace
{
std::uint32_t seedFromSharedSource() noexcept
{
    const auto r = (std::uint32_t) KivRandom::next();
    // 16807 is odd, so multiplying by it modulo 2^32 maps a nonzero draw to a nonzero seed; a zero
    // draw becomes 16807, so the seed is never zero.
    return r == 0 ? 16807u : 16807u * r;
}
} // namespace

Dco::Dco (float rate, EngineState& state) noexcept
    : engineState (state), random (seedFromSharedSource()), sampleRate (rate), invSampleRate (1.0f / rate)
{
    const auto u = FastMath::nextRandom (random);
    // Dropping the top bit and dividing by 2^32 puts the start phase in [0, 0.5); for example
    // 0x80000000 gives 0.
    phase = (float) (u & 0x7fffffffu) / 4294967296.0f;
    setSampleRate (rate);
}

void Dco::setSampleRate (float rate) noexcept
{
    sampleRate = rate;
    for (auto* corrector : { &pulse.corrector, &saw.corrector, &sub.corrector })
        corrector->setSampleRate (rate);
    resetForNote();
}

void Dco::resetForNote() noexcept
{
    cachedPitch = -1.0f;
    frequency = 0.0f;
    pulseStep = 0.0f;
    subStep = 0.0f;
    invSampleRate = 1.0f / sampleRate;
    subPhase = phase * 0.5f + 0.249f;
}

void Dco::process (float& out, float pitch, float envelope) noexcept
{
    VoiceParameters::Oscillator settings;
    settings.readFrom (engineState);
    process (out, pitch, envelope, settings);
}

void Dco::process (float& out, float pitch, float envelope, const VoiceParameters::Oscillator& settings) noexcept
{
    const auto& state = settings;
    if (pitch != cachedPitch)
    {
        cachedPitch = pitch;
        // Pitch 69 gives 69/12 - 5.75 = 0, so 440 Hz, and each 12 semitones doubles it; the cap at
        // half the rate keeps inc at or below 0.5, so one wrap per sample is enough.
        frequency = std::min (440.0f * FastMath::pow2 (pitch / 12.0f - 5.75f), sampleRate * 0.5f);
        pulseStep = frequency / pulse.corrector.sampleRate;
        subStep = frequency * 0.5f / sub.corrector.sampleRate;
    }

    const float inc = invSampleRate * frequency;
    phase += inc;
    subPhase += inc * 0.5f;

    const bool pulseOn = state.pulseOn;
    if (pulseOn)
    {
        float width = 0.5f;
        const float amount = state.pwmAmount;
        if (amount > 0.0f)
        {
            switch ((int) state.pwmMode)
            {
                // At amount 1, mode 0 with a full envelope gives a width of 0.005 and mode 1 gives
                // 0.025; an amount of 0 keeps the square at 0.5.
                case 0: width = 0.495f - 0.49f * envelope * amount; break;
                case 1: width = 0.495f - 0.47f * amount; break;
                default: width = 0.495f - (0.245f * state.lfoTriangle + 0.245f) * amount; break;
            }
        }
        out += pulse.step (phase, frequency, width, pulseStep);
    }

    if (state.sawOn)
    {
        float s = phase;
        if (s >= 1.0f)
        {
            s -= 1.0f;
            // s / inc is how long ago the crossing happened, in samples; s = 0.01 at inc = 0.02
            // places the step half a sample back, scaled to the corrector's oversampling.
            saw.corrector.insertStep (1.0f, s * sampleRate * StepCorrector::oversampling / frequency);
        }
        saw.phase = s;
        const float r = saw.corrector.nextCorrection();
        out += s - 0.5f + inc * (1.0f - (float) StepCorrector::taps / 2.0f) + r;
    }

    if (state.subOscOn)
    {
        const float b = sub.step (subPhase, frequency * 0.5f, 0.5f, subStep);
        out = (out + 0.8f * state.subOscVolume * b) * 0.9f;
    }

    if (pulseOn)
        out *= 0.9f;

    // Wrapping waits until every source has read this sample's phase, since the saw detects the
    // crossing from phase >= 1.
    if (phase >= 1.0f)
        phase -= 1.0f;
    if (subPhase >= 1.0f)
        subPhase -= 1.0f;

    const auto n = (std::int32_t) FastMath::nextRandom (random);
    // n / 2^31 spans [-1, 1), so the noise peaks at noiseVolume; the second term leaves noise of
    // about 1e-10 at zero volume.
    out += (state.noiseVolume * 4.656612873e-10f + 4.6566129e-20f) * (float) n;
}
