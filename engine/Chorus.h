#pragma once

#include <cstdint>
#include <vector>

/** Two stereo chorus modes added on top of the voice sum. Each mode is a pair of short delay lines
    whose delay sweeps with a slow triangle, left and right in opposite phase. A mode that is off is
    not ticked: its lines stand still until it is switched on again.

    Every buffer is allocated once, at construction, for the highest supported sample rate; a rate
    change only re-partitions it, so nothing allocates on the audio thread. */
class Chorus
{
public:
    enum LineIndex
    {
        lineILeft,
        lineIRight,
        lineIILeft,
        lineIIRight,
        numLines
    };

    explicit Chorus (float sampleRate);

    /** Re-tunes the four lines (audio thread, or before any audio). */
    void setSampleRate (float sampleRate) noexcept;

    /** The per-sample stage: adds the wet signal of the enabled modes to left and right. The
        enables are the decoded "chorus1enable" and "chorus2enable" switches the engine holds. */
    void processSample (float& left, float& right, bool chorusIOn, bool chorusIIOn) noexcept;

    /** The same for a run of samples: exactly what processSample gives sample by sample. */
    void processBlock (float* left, float* right, int numSamples, bool chorusIOn, bool chorusIIOn) noexcept;

    /** Observers for the editor and tests. */
    int getLineLength (LineIndex line) const noexcept { return lines.length[line]; }
    int getLineCapacity (LineIndex line) const noexcept { return capacity[line]; }
    float getDelaySamples (LineIndex line) const noexcept { return lines.delaySamples[line]; }

    /** The four lines side by side, one per SIMD lane, in LineIndex order. */
    struct Lines
    {
        alignas (16) float lfoValue[numLines];
        alignas (16) float lfoDirection[numLines];
        alignas (16) float lfoIncrement[numLines];
        alignas (16) float lfoAverage[numLines];
        alignas (16) float delayScale[numLines]; // the nominal delay in seconds
        alignas (16) float sampleRate[numLines];
        alignas (16) float delaySamples[numLines];
        alignas (16) float interpolationState[numLines];
        alignas (16) float toneState[numLines];
        alignas (16) std::int32_t length[numLines];
        alignas (16) std::int32_t offset[numLines]; // of the line in the shared memory
        alignas (16) std::int32_t writePosition[numLines];
    };

    /** The SIMD instruction set the lines run on here. */
    static const char* simdTarget() noexcept;

private:
    struct DcBlocker
    {
        float lastInput = 0.0f;
        float lastOutput = 0.0f;

        float process (float x) noexcept
        {
            const float y = 0.995f * lastOutput + x - lastInput;
            lastOutput = y;
            lastInput = x + 1.0e-7f;
            return y;
        }
    };

    /** Samples the lines go through at a time. */
    static constexpr int maxRun = 64;

    /** Adds the enabled modes' wet signal of one sample (the lines' outputs) to the pair. */
    static void mix (float& left, float& right, const float* out, bool chorusIOn, bool chorusIIOn, DcBlocker* blockers) noexcept;

    Lines lines{};
    alignas (16) float runOutput[maxRun * numLines]{};
    alignas (16) std::int32_t runOffset[maxRun * numLines]{};
    alignas (16) float runFraction[maxRun * numLines]{};
    int capacity[numLines]{};
    std::vector<float> memory;
    DcBlocker dcBlockers[numLines];
};
