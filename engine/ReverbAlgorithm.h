#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

/** The reverb network for one sample rate: a mono pre-delay, a tone section (high-pass then
    low-pass biquad), six damped comb filters per side with slowly drifting read positions, summed
    with alternating signs, and eleven all-passes per side. All memory is allocated by the
    constructor; processing allocates nothing. */
class ReverbAlgorithm
{
public:
    static constexpr int numCombs = 6;
    static constexpr int numAllPasses = 11;

    /** Settings the engine hands in per sample (already decoded from the parameters). */
    struct Settings
    {
        float preDelay = 0.0f;       // 0..1 of the pre-delay line
        float decay = 0.03f;         // 0.03..1: comb length and feedback
        float lowPassAmount = 1.0f;  // 0..1
        float highPassAmount = 0.0f; // 0..1
        float modulationSize = 0.4f;
        float modulationDepth = 0.1f;
        float allPassMix = 1.0f;
    };

    explicit ReverbAlgorithm (float sampleRate);
    // The all-pass positions point into the object's own memory.
    ReverbAlgorithm (const ReverbAlgorithm&) = delete;
    ReverbAlgorithm& operator= (const ReverbAlgorithm&) = delete;

    /** Returns the wet pair (before the wet gain) for one input pair. */
    void process (float left, float right, const Settings& settings, float& wetLeft, float& wetRight) noexcept;

    /** The same for a run of samples with one set of settings: exactly what process gives sample
        by sample. */
    void processBlock (const float* left, const float* right, float* wetLeft, float* wetRight, int numSamples,
                       const Settings& settings) noexcept;

    /** Empties the comb and all-pass lines (not the pre-delay, the filters or the modulators). */
    void clearLines() noexcept;

    float getSampleRate() const noexcept { return sampleRate; }
    int getPreDelayLength() const noexcept { return preDelayLine.length; }
    int getCombLength (int side, int k) const noexcept { return combs.length[side * numCombs + k]; }
    int getAllPassLength (int side, int k) const noexcept { return allPasses.length[2 * k + side]; }
    float getHighPassCutoff() const noexcept { return highPass.cutoff; }
    float getLowPassCutoff() const noexcept { return lowPass.cutoff; }

    /** Comb lanes: the left combs, then the right ones, then idle lanes up to a whole number of
        the widest SIMD vectors. */
    static constexpr int combLanes = 16;

    /** The twelve combs and their read-position modulators, side by side for SIMD lanes. */
    struct CombLanes
    {
        alignas (64) float lengthMinus2[combLanes];
        alignas (64) float damping[combLanes]; // the line's gain scaled into the one-pole's coefficient
        alignas (64) float sign[combLanes];    // the sign each comb is summed with
        alignas (64) float state[combLanes];
        alignas (64) float modulatorValue[combLanes];
        alignas (64) float modulatorIncrement[combLanes];
        alignas (64) float out[combLanes]; // signed comb outputs of the last sample
        alignas (64) std::int32_t length[combLanes];
        alignas (64) std::int32_t offset[combLanes]; // of the line in the shared comb memory
        alignas (64) std::int32_t writeIndex[combLanes];
        alignas (64) std::int32_t modulatorPeriod[combLanes];
        alignas (64) std::uint32_t modulatorSeed[combLanes];
    };

    /** The cutoff a tone filter really uses: kept below Nyquist, where the cookbook formulas still
        give a stable filter; at 44.1 kHz and above every tone setting is reached unchanged. */
    static float limitedCutoff (float cutoff, float sampleRate) noexcept;

    /** The SIMD instruction set the comb lanes run on here. */
    static const char* simdTarget() noexcept;

    /** Smallest prime not below n (n below 4 is taken as it is). */
    static int nextPrime (int n) noexcept;

private:
    struct PreDelayLine
    {
        std::vector<float> buffer;
        int writeIndex = 0;
        int length = 0;
        float setting = -1.0f; // the pre-delay the read distance was computed for
        int distance = 1;
    };

    /** The all-passes in chain order, left and right interleaved (2k left, 2k + 1 right). Every
        line advances one place per sample, so positions are kept as a start per line plus one
        shared step, renewed whenever a line reaches its end. */
    struct AllPassLanes
    {
        std::int32_t length[2 * numAllPasses];
        std::int32_t offset[2 * numAllPasses];
        std::int32_t index[2 * numAllPasses]; // at step 0
        float* start[2 * numAllPasses];       // the line's current sample at step 0
        int step = 0;
        int steps = 1; // until the first line reaches its end
    };

    void renewAllPassPositions() noexcept;
    void applySettings (const Settings& settings) noexcept;
    float preDelayAndTone (float left, float right, const Settings& settings) noexcept;
    void preDelayAndToneRun (const float* left, const float* right, float* toned, int numSamples, const Settings& settings) noexcept;
    /** The combs over a run; their sums per sample too where sumLeft is not null. */
    void runCombs (const Settings& settings, const float* input, float* out, int numSamples, float* sumLeft, float* sumRight) noexcept;
    void processOne (float left, float right, const Settings& settings, float& wetLeft, float& wetRight) noexcept;

    /** Samples a run goes through each stage at a time. */
    static constexpr int maxRun = 64;

    /** Every stage's output over a run, for the next stage. */
    struct RunBuffers
    {
        alignas (64) float toned[maxRun];
        alignas (64) float combOut[maxRun * combLanes];
        alignas (64) std::int32_t distance[maxRun * combLanes];
        alignas (64) float fraction[maxRun * combLanes];
        alignas (64) float written[maxRun * combLanes];
        alignas (64) float sumLeft[maxRun];
        alignas (64) float sumRight[maxRun];
        alignas (64) float xLeft[maxRun];
        alignas (64) float xRight[maxRun];
    };

    /** Cookbook biquad whose output lags its input by one extra sample.

        As the cutoff falls against the rate both poles close in on z = 1, and 1 + a1 + a2 (about
        w0 squared) shrinks towards the spacing of floats next to a1, which is nearly -2. Rounding
        a1 and a2 to floats then moves that sum by as much as its own size: a pole lands on or
        beyond the unit circle and the filter runs away (10 Hz at 384 kHz). Below a ten-thousandth
        of the rate, where rounding could move the sum by more than about a quarter, the same
        filter runs in double precision; above it, in floats. */
    struct FilterBase
    {
        static constexpr double preciseBelow = 1.0e-4;

        float sampleRate = 44100.0f;
        float a1 = 0.0f, a2 = 0.0f, b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;
        double preciseA1 = 0.0, preciseA2 = 0.0, preciseB0 = 0.0, preciseB1 = 0.0;
        // Double, so a switch between the precisions keeps them; in single precision they hold floats.
        double x1 = 0.0, x2 = 0.0, x3 = 0.0, y1 = 0.0, y2 = 0.0;
        float cutoff = 0.0f, q = 0.0f, gain = 0.0f;
        bool isLowPass = true;
        bool precise = false;

        void calcCoefficients (float newCutoff, float newQ, float newGain) noexcept;
        float process (float input, float newCutoff) noexcept;
        /** New coefficients where the cutoff (or anything else) differs from theirs. */
        void follow (float newCutoff) noexcept;
        /** One sample with the present coefficients. */
        inline float tick (float input) noexcept
        {
            double y;
            if (precise)
                y = preciseB0 * x1 + preciseB1 * x2 + preciseB0 * x3 - preciseA1 * y1 - preciseA2 * y2;
            else
                y = b0 * (float) x1 + b1 * (float) x2 + b2 * (float) x3 - a1 * (float) y1 - a2 * (float) y2;
            x3 = x2;
            x2 = x1;
            x1 = input;
            y2 = y1;
            y1 = y;
            return (float) y;
        }
    };

    float sampleRate;
    std::array<float, 17> gains{};
    std::array<float, 17> times{};
    PreDelayLine preDelayLine;
    float lastModulationSize = -1.0f;
    CombLanes combs{};
    AllPassLanes allPasses{};
    RunBuffers run{};
    std::vector<float> combMemory;
    std::vector<float> allPassMemory;
    FilterBase highPass, lowPass;
    int longestLine = 0;       // of the combs and all-passes
    int writtenSinceClear = 0; // samples every comb and all-pass has written since the last clear, up to longestLine
};
