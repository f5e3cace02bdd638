#pragma once

#include <array>
#include <atomic>

/** The LFO's phase, increment and one period of each waveform in 256 steps (plus a guard entry).
    A cycle is 255 steps of phase, so it plays table positions 0 to 255 and starts again at 0. */
struct LfoWaveTables
{
    static constexpr int tableSize = 257;
    static constexpr double stepsPerCycle = 255.0;

    explicit LfoWaveTables (float sampleRate);

    double phase = 0.0;
    double value = 0.0;
    double smoothed = 0.0;
    double triangleValue = 0.0;
    std::atomic<double> increment{ 0.0 }; // written by rate updates on any thread
    std::atomic<float> sampleRate{ 44100.0f };
    float holdValue = 0.0f;
    std::array<float, tableSize> sineTable{};
    std::array<float, tableSize> triangleTable{};
    std::array<float, tableSize> sawTable{};
    std::array<float, tableSize> squareTable{};
};
