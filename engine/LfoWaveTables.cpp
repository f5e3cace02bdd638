/*
 * Fills the LFO's four waveform tables with one 256-step period and a guard entry at 256 equal to
 * the value at 0, so interpolation across a wrap lands back on the start.
 */
#include "engine/LfoWaveTables.h"

#include <cmath>

LfoWaveTables::LfoWaveTables (float rate)
{
    sampleRate = rate > 0.0f && std::isfinite (rate) ? rate : 44100.0f;

    const float sineStep = 2.0f * 3.14159265358979f / 256.0f;
    for (int i = 0; i < tableSize; ++i)
    {
        const auto n = static_cast<size_t> (i);
        sineTable[n] = std::sin (static_cast<float> (i) * sineStep);

        // Triangle: 0 at step 0, 1 at 64, -1 at 192, and back toward 0 by 255.
        if (i <= 64)
            triangleTable[n] = static_cast<float> (i) / 64.0f;
        else if (i <= 192)
            triangleTable[n] = static_cast<float> (128 - i) / 64.0f;
        else if (i <= 255)
            triangleTable[n] = static_cast<float> (i - 256) / 64.0f;
        else
            triangleTable[n] = 0.0f;

        // 0.007843138 is about 2/255, so the saw runs from -1 at step 0 to 1 at step 255.
        sawTable[n] = i <= 255 ? static_cast<float> (i) * 0.007843138f - 1.0f : -1.0f;
        squareTable[n] = i <= 127 || i == 256 ? 1.0f : -1.0f;
    }
}
