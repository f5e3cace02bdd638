#pragma once

#include <cstdint>

/** Every voice filter (cutoff coefficients with their jitter, two-stage half-band interpolation,
    four ladder steps, two-stage decimation) for all 12 voices, left and right, held side by side
    so one sample of every sounding filter is computed in SIMD lanes. Each slot runs exactly the
    arithmetic of one VoiceFilter; slots not queued for a sample keep their state untouched.
    Audio thread only, except the set-up calls. */
class VoiceFilterBank
{
public:
    static constexpr int numSlots = 24;
    static constexpr int capacity = 32;
    static constexpr int upCells = 2;    // per path of the first interpolator and last decimator
    static constexpr int sharpCells = 4; // per path of the other two stages
    static constexpr int maxRows = 16;   // base-rate samples queued before they must run

    /** Voice v filters its left side in slot v and its right side in this one. */
    static constexpr int rightSlot (int voice) noexcept { return voice + numSlots / 2; }

    VoiceFilterBank() noexcept;

    /** A slot's cutoff jitter starts from this generator seed (LadderCore::drawSeed). */
    void seed (int slot, std::uint32_t randomSeed) noexcept;

    /** The rate every slot runs at (the jitter keeps its phases across a change). */
    void setSampleRate (float rate) noexcept;

    /** Fresh note: ladder stages preset to 0.2 at full resonance, else cleared; resamplers cleared.
        The ladder's previous input is kept, as a single filter keeps it. */
    void resetForNote (int slot, float noteResonance) noexcept;

    /** Everything cleared (rate change or a non-finite output). */
    void clear (int slot) noexcept;

    /** Queues one base-rate sample for a slot into the open row: input, cutoff control (1 unit =
        15 octaves) and resonance 0..1, both finite. */
    void queue (int slot, float x, float cv, float resonanceValue) noexcept
    {
        input[numRows][slot] = x;
        control[numRows][slot] = cv;
        resonance[numRows][slot] = resonanceValue;
        queued |= 1u << slot;
    }

    /** Queues the voices in the bits at once, as queue would one by one: voice v's input left[v]
        in slot v and, when stereo, right[v] in its right slot, each with cutoff control cv[v]. The
        other slots' values are written too but stay unqueued. */
    void queueVoices (std::uint32_t voices, const float* left, const float* right, const float* cv, float resonanceValue, bool stereo) noexcept
    {
        constexpr int half = numSlots / 2;
        float* in = input[numRows];
        float* c = control[numRows];
        float* r = resonance[numRows];
        for (int v = 0; v < half; ++v)
        {
            in[v] = left[v];
            c[v] = cv[v];
            r[v] = resonanceValue;
        }
        if (stereo)
        {
            for (int v = 0; v < half; ++v)
            {
                in[half + v] = right[v];
                c[half + v] = cv[v];
                r[half + v] = resonanceValue;
            }
            voices |= voices << half;
        }
        queued |= voices;
    }

    /** Closes the open row (one base-rate sample); returns whether every row is now taken, so
        processRows must run before the next is queued. */
    bool endRow() noexcept
    {
        queuedRows[numRows++] = queued;
        queued = 0;
        return numRows == maxRows;
    }

    int getNumRows() const noexcept { return numRows; }

    /** Runs the closed rows in order, each exactly as if it ran alone; their outputs stay readable
        with output (row, slot) until the next row is queued. Each stage runs over every row before
        the next stage, so the long chains of different rows overlap in the processor. */
    void processRows() noexcept;

    float output (int row, int slot) const noexcept { return out[row][slot]; }
    const float* outputRow (int row) const noexcept { return out[row]; }

    /** One sample: closes the open row and runs it (with any rows closed before). */
    void process() noexcept
    {
        endRow();
        lastRow = numRows - 1;
        processRows();
    }

    /** A slot's output of the last sample process() ran. */
    float output (int slot) const noexcept { return out[lastRow][slot]; }

    /** The instruction set the dispatch chose for this processor (e.g. "AVX2"). */
    static const char* simdTargetName() noexcept;

    struct alignas (64) Lanes
    {
        // Half-band cells: [cell][slot], path 0 and path 1.
        float up1x0[upCells][capacity], up1y0[upCells][capacity], up1x1[upCells][capacity], up1y1[upCells][capacity];
        float up2x0[sharpCells][capacity], up2y0[sharpCells][capacity], up2x1[sharpCells][capacity], up2y1[sharpCells][capacity];
        float down1x0[sharpCells][capacity], down1y0[sharpCells][capacity], down1x1[sharpCells][capacity], down1y1[sharpCells][capacity];
        float down2x0[upCells][capacity], down2y0[upCells][capacity], down2x1[upCells][capacity], down2y1[upCells][capacity];
        double previous[capacity], stage1[capacity], stage2[capacity], stage3[capacity], stage4[capacity];
        // Cutoff jitter: two slow sines with random rates, renewed at each wrap.
        float jitterRate1[capacity], jitterRate2[capacity], jitterPhase1[capacity], jitterPhase2[capacity];
    };

private:
    alignas (64) float input[maxRows][capacity];
    alignas (64) float out[maxRows][capacity];
    alignas (64) float control[maxRows][capacity];
    alignas (64) float resonance[maxRows][capacity];
    std::uint32_t queuedRows[maxRows];
    // Between the stages of processRows.
    alignas (64) float ratio[maxRows][capacity];
    alignas (64) float up[maxRows][4][capacity];
    alignas (64) float down[maxRows][4][capacity];
    std::uint32_t random[capacity];
    float sampleRate = 44100.0f;
    Lanes lanes;
    std::uint32_t queued = 0;
    int numRows = 0;
    int lastRow = 0;
};
