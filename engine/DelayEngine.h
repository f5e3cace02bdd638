#pragma once

#include <atomic>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/StereoSampleEffect.h"

class Params;

/** The stereo echo after the chorus: one line of up to four seconds per channel, whose feedback
    path darkens (tone low-pass), smooths, removes DC and soft-clips every repeat. Times are free
    (40 ms to 4 s) or a division of the tempo; spread shortens one side against the other.

    Threads: parameterChanged may run on any thread and only writes atomics of this object; the
    lines belong to the audio thread. Their memory is allocated by prepare (called where the host
    does not process, e.g. prepareToPlay) or, as a fallback, by setSampleRate at the start of a
    block when the rate changed without a prepare. Clearing is requested and done by the audio
    thread; a clear costs no more than a sample, since the line then reads as silence wherever it
    has not been written since. */
class DelayEngine : public juce::AudioProcessorValueTreeState::Listener,
                    public StereoSampleEffect
{
public:
    explicit DelayEngine (Params& params);
    ~DelayEngine() override;

    void parameterChanged (const juce::String& parameterId, float newValue) override;

    /** Builds the lines for a rate; allocates. Never concurrent with processSample. */
    void prepare (float sampleRate);

    /** Audio thread, start of a block: rebuilds only when the lines were not prepared for the rate. */
    void setSampleRate (float sampleRate);

    /** Re-reads the six delay parameters from the parameter set. */
    void updateAllParameters();

    /** Host tempo; times follow only for tempos strictly between 1 and 1000 bpm. */
    void setTempo (float bpm) noexcept;

    void requestClear() noexcept { clearRequest.store (true, std::memory_order_relaxed); }

    void processSample (float& left, float& right) noexcept override;
    void processBlock (float* left, float* right, int numSamples) noexcept override;

    // Observers for the editor and tests.
    float getTempo() const noexcept { return tempo.load (std::memory_order_relaxed); }
    float getTargetTime (int channel) const noexcept { return targetTimes[channel & 1].load (std::memory_order_relaxed); }
    float getFeedback (int channel) const noexcept { return feedbacks[channel & 1].load (std::memory_order_relaxed); }
    float getDryGain() const noexcept { return dryGain.load (std::memory_order_relaxed); }
    float getWetGain() const noexcept { return wetGain.load (std::memory_order_relaxed); }
    int getLineLength() const noexcept { return static_cast<int> (lines[0].buffer.size()); }
    float getLineSampleRate() const noexcept { return lines[0].sampleRate; }

private:
    /** A line's state apart from its samples: plain values, so a run can work on a copy of them in
        locals (the line's stores to its samples could otherwise alias them). */
    struct LineState
    {
        int length = 0; // of the buffer
        int offset = 0; // read distance for currentTime
        int writePosition = 0;
        int writtenSinceClear = 0; // samples written since the last clear, up to the length
        float sampleRate = 0.0f;
        double smootherSteps = 0.0;
        double smootherCoefficient = 1.0;
        double currentTime = 0.0; // double, so the glide ends on the exact target even for 4 s
        float rateFactor = 1.0f;
        float toneCoefficient = 0.0f;
        float lowPass1 = 0.0f;
        float lowPass2 = 0.0f;
        float dcPole = 1.0f;
        float dcLastInput = 0.0f;
        float dcLastOutput = 0.0f;

        /** One sample in place: the dry signal at the dry gain plus the echo at the wet gain; data
            is the line's samples. */
        void process (float* data, float& signal, float targetTime, float feedback, float dry, float wet) noexcept;

        /** Whether a run of count samples may read every sample before writing any: the time
            holds still, and every read lies at least a run behind the write position. */
        bool canRunApart (int count, float targetTime) const noexcept;
        /** A run's reads, in order (what process reads sample by sample). */
        void readRun (const float* data, float* delayed, int count) noexcept;
        /** A run's writes: each filtered sample soft-clipped into the line. */
        void writeRun (float* data, const float* filtered, int count) noexcept;
    };

    struct DelayLine : LineState
    {
        std::vector<float> buffer;

        void build (float rate);
        void setTone (float toneValue) noexcept;
        void clear() noexcept;
    };

    /** A run of both sides in place: the dry signal at the dry gain plus the echoes at the wet gain. */
    void processLines (float* left, float* right, int numSamples, float dry, float wet) noexcept;
    /** The same for a run both of whose sides can run apart (see LineState::canRunApart). */
    static void processApart (LineState& l, LineState& r, float* leftData, float* rightData, float* left, float* right, int count,
                              float feedbackLeft, float feedbackRight, float dry, float wet) noexcept;

    /** The longest run that goes through the lines in passes. */
    static constexpr int maxRun = 64;
    void updateTimes() noexcept;
    void updateFeedback() noexcept;
    void rebuildLines (float rate);

    DelayLine lines[2];
    Params& params;

    std::atomic<float> time{ 0.5f };
    std::atomic<float> dryGain{ 1.0f };
    std::atomic<float> wetGain{ 0.0f };
    std::atomic<float> tempo{ 120.0f };
    std::atomic<bool> sync{ false };
    std::atomic<float> leftFactor{ 1.0f };
    std::atomic<float> rightFactor{ 1.0f };
    std::atomic<float> feedbackAmount{ 0.0f };
    std::atomic<float> toneValue{ 0.5f };
    std::atomic<bool> clearRequest{ false };

    // Derived per channel, read by the audio thread every sample.
    std::atomic<float> targetTimes[2]{ 1.0f, 1.0f };
    std::atomic<float> feedbacks[2]{ 0.5f, 0.5f };

    float appliedTone = -1.0f; // audio thread: the tone the line filters were computed for
};
