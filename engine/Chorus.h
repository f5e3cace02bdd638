#pragma once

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

    /** Observers for the editor and tests. */
    int getLineLength (LineIndex line) const noexcept { return lines[line].length; }
    int getLineCapacity (LineIndex line) const noexcept { return static_cast<int> (lines[line].buffer.size()); }
    float getDelaySamples (LineIndex line) const noexcept { return lines[line].delaySamples; }

private:
    struct ChorusLine
    {
        std::vector<float> buffer;
        int writePosition = 0;
        int length = 2;
        float rate = 0.0f;
        float output = 0.0f;
        float sampleRate = 44100.0f;
        float delayMs = 0.0f;
        float delaySamples = 0.0f;
        float fraction = 0.0f;
        int readPosition = 0;
        int readPositionBehind = 0;
        float toneState = 0.0f;
        float interpolationState = 0.0f;
        float lfoValue = 0.0f;
        float lfoIncrement = 0.0f;
        float lfoDirection = 1.0f;
        float lfoAverage = 0.0f;

        void setSampleRate (float newRate) noexcept;
        float process (float input) noexcept;
    };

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

    ChorusLine lines[numLines];
    DcBlocker dcBlockers[numLines];
};
