#pragma once

/** An effect that the engine's per-sample chain runs on the stereo pair after the level meter
    (delay, reverb). Implementations are owned elsewhere and attached to the engine. */
class StereoSampleEffect
{
public:
    virtual ~StereoSampleEffect() = default;
    virtual void processSample (float& left, float& right) noexcept = 0;

    /** The same for a run of samples, one after another. */
    virtual void processBlock (float* left, float* right, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            processSample (left[i], right[i]);
    }
};
