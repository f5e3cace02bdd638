#pragma once

#include <array>
#include <cstddef>

/** Pending band-limited step corrections of one waveform generator: each discontinuity adds the
    residual of a windowed-sinc step, read out over the following 31 samples (so every waveform
    is delayed by 15 samples). */
class StepCorrector
{
public:
    static constexpr int taps = 32;
    static constexpr float oversampling = 128.0f;
    static constexpr int tableLength = 4096;

    StepCorrector() noexcept;

    /** The shared step table: 4097 points rising from 0 to 1 (with the sinc's overshoot). */
    static const std::array<float, tableLength + 1>& table() noexcept;

    void setSampleRate (float rate) noexcept
    {
        sampleRate = rate;
        invSampleRate = 1.0f / rate;
    }

    /** A step of height h, position p in table points (0 ≤ p < 128) after the sample's start. */
    void insertStep (float h, float p) noexcept
    {
        const int i0 = (int) p;
        const float t = p - (float) i0;
        for (int k = 0; k < taps; ++k)
        {
            const int i = i0 + (int) oversampling * k;
            if (i + 1 < tableLength)
                ring[(std::size_t) ((writeIndex + k) & (taps - 1))] += h * (1.0f - (stepTable[(std::size_t) i] + (stepTable[(std::size_t) i + 1] - stepTable[(std::size_t) i]) * t));
        }
    }

    float nextCorrection() noexcept
    {
        ring[(std::size_t) writeIndex] = 0.0f;
        writeIndex = (writeIndex + 1) & (taps - 1);
        return ring[(std::size_t) writeIndex];
    }

    float sampleRate = 44100.0f;
    float invSampleRate = 1.0f / 44100.0f;

private:
    const std::array<float, tableLength + 1>& stepTable;
    std::array<float, taps> ring{};
    int writeIndex = 0;
};
