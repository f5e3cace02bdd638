#pragma once

#include <atomic>
#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/StereoSampleEffect.h"

#include "engine/ReverbAlgorithm.h"

class Params;

/** The last stage of the chain: listens to the four reverb parameters and runs the network built
    for the current sample rate.

    Threads: parameterChanged may run on any thread and only writes atomics. The network belongs to
    the audio thread; it is built by prepare (where the host does not process, e.g. prepareToPlay)
    or, as a fallback, by setSampleRate at the start of a block when the rate changed without a
    prepare. Emptying the lines is requested and done by the audio thread. */
class ReverbEngine : public juce::AudioProcessorValueTreeState::Listener,
                     public StereoSampleEffect
{
public:
    explicit ReverbEngine (Params& params);
    ~ReverbEngine() override;

    void parameterChanged (const juce::String& parameterId, float newValue) override;

    /** Builds the network for a rate; allocates. Never concurrent with processSample. */
    void prepare (float sampleRate);

    /** Audio thread, start of a block: rebuilds only when the network was not prepared for the rate. */
    void setSampleRate (float sampleRate);

    void requestClear() noexcept { clearRequest.store (true, std::memory_order_relaxed); }

    void processSample (float& left, float& right) noexcept override;
    void processBlock (float* left, float* right, int numSamples) noexcept override;

    // Observers for the editor and tests.
    const ReverbAlgorithm* getAlgorithm() const noexcept { return algorithm.get(); }
    float getDryGain() const noexcept { return dryGain.load (std::memory_order_relaxed); }
    float getWetGain() const noexcept { return wetGain.load (std::memory_order_relaxed); }
    float getDecay() const noexcept { return decay.load (std::memory_order_relaxed); }

private:
    ReverbAlgorithm::Settings currentSettings() const noexcept;

    /** Before a sample or a run: the wet gain it uses, or 0 when the reverb is silent and nothing
        runs; a pending clear is done first. */
    float beginRun() noexcept;

    std::atomic<float> preDelay{ 0.0f };
    std::atomic<float> decay{ 0.03f };
    std::atomic<float> lowPassAmount{ 1.0f };
    std::atomic<float> highPassAmount{ 0.0f };
    const float modulationSize = 0.4f;
    const float modulationDepth = 0.1f;
    const float allPassMix = 1.0f;
    std::unique_ptr<ReverbAlgorithm> algorithm;
    Params& params;
    std::atomic<float> dryGain{ 1.0f };
    std::atomic<float> wetGain{ 0.0f };
    std::atomic<bool> clearRequest{ false };
};
