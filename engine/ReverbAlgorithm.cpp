#include "engine/ReverbAlgorithm.h"

#include <algorithm>
#include <cmath>

#include <juce_core/juce_core.h>

#include "engine/EffectSampleRates.h"
#include "engine/KivRandom.h"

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

void ReverbAlgorithm::ReverbDelayLine::build (int newLength, float newGain)
{
    length = std::max (newLength, shortestLine);
    buffer.assign ((size_t) length, 0.0f);
    gain = newGain;
    writeIndex = 0;
    state = 0.0f;
}

void ReverbAlgorithm::AllPassLine::build (int newLength)
{
    length = std::max (newLength, shortestLine);
    buffer.assign ((size_t) length, 0.0f);
    index = 0;
}

float ReverbAlgorithm::AllPassLine::process (float x, int writtenSinceClear) noexcept
{
    const float d = writtenSinceClear >= length ? buffer[(size_t) index] : 0.0f;
    const float written = x + 0.68f * d;
    buffer[(size_t) index] = written;
    if (++index >= length)
        index = 0;
    return d - 0.68f * written;
}

float ReverbAlgorithm::RandomModulator::nextSlope() noexcept
{
    seed *= 16807u;
    return 1.0f / ((0.25f + static_cast<float> (seed & 0x7fffffffu) * 3.4924597e-10f) * static_cast<float> (period));
}

float ReverbAlgorithm::RandomModulator::step() noexcept
{
    if (value >= 1.0f)
        increment = -nextSlope();
    if (value <= -1.0f)
        increment = nextSlope();
    value += increment;
    return value;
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
    b0 = static_cast<float> (b0Raw / a0);
    b1 = static_cast<float> (b1Raw / a0);
    b2 = b0;
    a1 = static_cast<float> (-2.0 * cosW0 / a0);
    a2 = static_cast<float> ((1.0 - alpha) / a0);
}

float ReverbAlgorithm::FilterBase::process (float input, float newCutoff) noexcept
{
    if (q != 0.68f || gain != 1.0f || cutoff != newCutoff)
        calcCoefficients (newCutoff, 0.68f, 1.0f);

    const float y = b0 * x1 + b1 * x2 + b2 * x3 - a1 * y1 - a2 * y2;
    x3 = x2;
    x2 = x1;
    x1 = input;
    y2 = y1;
    y1 = y;
    return y;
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
    { return nextPrime (static_cast<int> (t * factor)); };

    preDelayLine.build (nextPrime (static_cast<int> (s)), 0.0f);

    for (int k = 0; k < numCombs; ++k)
    {
        const bool even = (k % 2) == 0;
        const float time = times[(size_t) k];
        combsLeft[(size_t) k].build (scaled (time, s * (even ? 0.0020160002f : 0.0020100002f)), gains[(size_t) k]);
        combsRight[(size_t) k].build (scaled (time, s * (even ? 0.002f : 0.0020260802f)), gains[(size_t) k]);
    }

    for (int k = 0; k < numAllPasses; ++k)
    {
        const int length = scaled (times[(size_t) (5 + k)], s * 0.00015f);
        allPassesLeft[(size_t) k].build (length);
        allPassesRight[(size_t) k].build (length);
    }

    for (const auto* combs : { &combsLeft, &combsRight })
        for (const auto& line : *combs)
            longestLine = std::max (longestLine, line.length);
    for (const auto* chain : { &allPassesLeft, &allPassesRight })
        for (const auto& line : *chain)
            longestLine = std::max (longestLine, line.length);
    writtenSinceClear = longestLine;

    for (auto* modulators : { &modulatorsLeft, &modulatorsRight })
        for (int k = 0; k < numCombs; ++k)
        {
            auto& m = (*modulators)[(size_t) k];
            m.seed = newSeed();
            m.value = 1.001f;
            m.periodBase = 86000.0f + 1433.3334f * static_cast<float> (k);
            m.period = std::max (1, static_cast<int> (sampleRate * 2.2675737e-05f * m.periodBase));
            m.increment = 1.0f / ((0.25f + static_cast<float> (m.seed & 0x7fffffffu) * 3.4924597e-10f) * static_cast<float> (m.period));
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

void ReverbAlgorithm::process (float left, float right, const Settings& settings, float& wetLeft, float& wetRight) noexcept
{
    if (lastModulationSize != settings.modulationSize)
    {
        lastModulationSize = settings.modulationSize;
        const float opening = 1.0f - settings.modulationSize;
        const float p = opening * opening * 88200.0f + 1000.0f;
        for (auto* modulators : { &modulatorsLeft, &modulatorsRight })
            for (int k = 0; k < numCombs; ++k)
            {
                auto& m = (*modulators)[(size_t) k];
                m.periodBase = p * (1.0f + static_cast<float> (k) / 60.0f);
                m.period = std::max (1, static_cast<int> (sampleRate * p * periodConstants[k]));
                m.value = 0.0f;
            }
    }

    // Pre-delay.
    {
        auto& line = preDelayLine;
        const int n = line.length;
        const int d = static_cast<int> (std::floor (settings.preDelay * static_cast<float> (n - 2) + 1.0f));
        int read = line.writeIndex - std::clamp (d, 1, n - 1);
        if (read < 0)
            read += n;
        line.state = line.buffer[(size_t) read];
        line.buffer[(size_t) line.writeIndex] = (left + right) * 0.25f;
        if (++line.writeIndex >= n)
            line.writeIndex = 0;
    }

    const float highPassed = highPass.process (preDelayLine.state, 10.0f + 20000.0f * settings.highPassAmount);
    const float toned = lowPass.process (highPassed, 10.0f + 20000.0f * settings.lowPassAmount);

    const bool fresh = writtenSinceClear < longestLine;
    const float feedback = 0.99f * settings.decay;
    const float base = 0.495f * settings.decay;
    const float depth = 0.1f * settings.modulationDepth;
    float sign = 1.0f;
    float sumLeft = 0.0f;
    float sumRight = 0.0f;

    const auto comb = [&] (ReverbDelayLine& line, float m)
    {
        const int n = line.length;
        const float position = std::max (static_cast<float> (n - 2) * (base + sign * depth * (m * 0.5f + 0.5f)) + 1.0f, 1.0f);
        const float whole = std::floor (position);
        const float f = position - whole;
        int read = line.writeIndex - std::min (static_cast<int> (whole), n - 1);
        if (read < 0)
            read += n;
        const int behind = read == 0 ? n - 1 : read - 1;
        float newer = line.buffer[(size_t) read], older = line.buffer[(size_t) behind];
        if (fresh)
        {
            const int distance = std::min (static_cast<int> (whole), n - 1);
            newer = distance <= writtenSinceClear ? newer : 0.0f;
            older = distance + 1 <= writtenSinceClear ? older : 0.0f;
        }
        const float v = newer + (older - newer) * f;

        line.state = (line.state - v) * (line.gain * 0.05f) + v;
        line.buffer[(size_t) line.writeIndex] = line.state * feedback + toned;
        if (++line.writeIndex >= n)
            line.writeIndex = 0;
        return sign * v;
    };

    for (int k = 0; k < numCombs; ++k)
    {
        const float mLeft = modulatorsLeft[(size_t) k].step();
        const float mRight = modulatorsRight[(size_t) k].step();
        sumLeft += comb (combsLeft[(size_t) k], mLeft);
        sumRight += comb (combsRight[(size_t) k], mRight);
        sign = -sign;
    }

    float xLeft = sumLeft;
    float xRight = sumRight;
    for (int k = 0; k < numAllPasses; ++k)
    {
        xLeft = allPassesLeft[(size_t) k].process (xLeft, writtenSinceClear);
        xRight = allPassesRight[(size_t) k].process (xRight, writtenSinceClear);
    }
    if (fresh)
        ++writtenSinceClear;

    const float mix = settings.allPassMix;
    wetLeft = (1.0f - mix) * sumLeft + mix * xLeft;
    wetRight = (1.0f - mix) * sumRight + mix * xRight;
}
