#include "engine/Chorus.h"

#include <algorithm>
#include <cmath>

#include "engine/EffectSampleRates.h"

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
    for (int i = 0; i < numLines; ++i)
    {
        auto& line = lines[i];
        line.rate = settings[i].rate;
        line.delayMs = settings[i].delayMs;
        line.lfoValue = settings[i].startingLfoValue;
        line.buffer.assign ((size_t) usedLength (line.delayMs, EffectSampleRates::highest), 0.0f);
    }

    setSampleRate (sampleRate);
}

void Chorus::setSampleRate (float sampleRate) noexcept
{
    for (auto& line : lines)
        line.setSampleRate (usableRate (sampleRate));
}

void Chorus::ChorusLine::setSampleRate (float newRate) noexcept
{
    sampleRate = newRate;
    lfoIncrement = 4.0f * rate / newRate;

    // Above the highest supported rate the line keeps its full capacity (a shorter delay in time);
    // at very low rates it keeps two samples so the read positions stay inside the buffer.
    length = std::clamp (usedLength (delayMs, newRate), 2, static_cast<int> (buffer.size()));
    std::fill (buffer.begin(), buffer.begin() + length, 0.0f);
    writePosition = length - 1;
    output = 0.0f;
}

float Chorus::ChorusLine::process (float input) noexcept
{
    if (lfoValue >= 1.0f)
        lfoDirection = -1.0f;
    else if (lfoValue <= -1.0f)
        lfoDirection = 1.0f;
    lfoValue += lfoDirection * lfoIncrement;

    const float sweep = lfoValue + lfoAverage;
    lfoAverage = 0.5f * sweep;

    delaySamples = delayMs * 0.001f * (0.15f * sweep + 0.5f) * sampleRate;

    // The sweep stays below the used length; the clamp only matters at absurdly low rates.
    const float whole = std::floor (delaySamples);
    const int offset = std::clamp (static_cast<int> (whole), 0, length - 2);
    fraction = delaySamples - whole;

    readPosition = writePosition - offset;
    if (readPosition < 0)
        readPosition += length;
    readPositionBehind = readPosition - 1;
    if (readPositionBehind < 0)
        readPositionBehind += length;

    const float interpolated = (buffer[(size_t) readPosition] - interpolationState) * (1.0f - fraction)
        + buffer[(size_t) readPositionBehind];
    interpolationState = interpolated;

    const float toned = interpolated + 2.3283064e-10f + 0.6f * (toneState - interpolated);
    toneState = toned;
    output = toned;

    buffer[(size_t) writePosition] = input;
    if (++writePosition >= length)
        writePosition = 0;

    return toned;
}

void Chorus::processSample (float& left, float& right, bool chorusIOn, bool chorusIIOn) noexcept
{
    if (! chorusIOn && ! chorusIIOn)
        return; // untouched, so the dry signal stays bit for bit what it was

    float a = 0.0f;
    float b = 0.0f;

    if (chorusIOn)
    {
        a = dcBlockers[lineILeft].process (lines[lineILeft].process (left));
        b = dcBlockers[lineIRight].process (lines[lineIRight].process (right));
    }

    if (chorusIIOn)
    {
        a = dcBlockers[lineIILeft].process (lines[lineIILeft].process (left) + a);
        b = dcBlockers[lineIIRight].process (lines[lineIIRight].process (right) + b);
    }

    left += 1.35f * a;
    right += 1.35f * b;
}
