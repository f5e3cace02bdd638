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

    /** Returns the wet pair (before the wet gain) for one input pair. */
    void process (float left, float right, const Settings& settings, float& wetLeft, float& wetRight) noexcept;

    /** Empties the comb and all-pass lines (not the pre-delay, the filters or the modulators). */
    void clearLines() noexcept;

    float getSampleRate() const noexcept { return sampleRate; }
    int getPreDelayLength() const noexcept { return preDelayLine.length; }
    int getCombLength (int side, int k) const noexcept { return (side == 0 ? combsLeft : combsRight)[(std::size_t) k].length; }
    int getAllPassLength (int side, int k) const noexcept { return (side == 0 ? allPassesLeft : allPassesRight)[(std::size_t) k].length; }
    float getHighPassCutoff() const noexcept { return highPass.cutoff; }
    float getLowPassCutoff() const noexcept { return lowPass.cutoff; }

    /** The cutoff a tone filter really uses: kept below Nyquist, where the cookbook formulas still
        give a stable filter; at 44.1 kHz and above every tone setting is reached unchanged. */
    static float limitedCutoff (float cutoff, float sampleRate) noexcept;

    /** Smallest prime not below n (n below 4 is taken as it is). */
    static int nextPrime (int n) noexcept;

private:
    struct ReverbDelayLine
    {
        float gain = 0.0f;
        std::vector<float> buffer;
        int writeIndex = 0;
        int length = 0;
        float state = 0.0f;

        void build (int newLength, float newGain);
    };

    struct AllPassLine
    {
        std::vector<float> buffer;
        int length = 0;
        int index = 0;

        void build (int newLength);
        float process (float x, int writtenSinceClear) noexcept;
    };

    struct RandomModulator
    {
        std::uint32_t seed = 0;
        float value = 1.001f;
        float increment = 0.0f;
        float periodBase = 0.0f;
        int period = 1;

        float nextSlope() noexcept;
        float step() noexcept;
    };

    /** Cookbook biquad whose output lags its input by one extra sample. */
    struct FilterBase
    {
        float sampleRate = 44100.0f;
        float a1 = 0.0f, a2 = 0.0f, b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;
        float x1 = 0.0f, x2 = 0.0f, x3 = 0.0f, y1 = 0.0f, y2 = 0.0f;
        float cutoff = 0.0f, q = 0.0f, gain = 0.0f;
        bool isLowPass = true;

        void calcCoefficients (float newCutoff, float newQ, float newGain) noexcept;
        float process (float input, float newCutoff) noexcept;
    };

    float sampleRate;
    std::array<float, 17> gains{};
    std::array<float, 17> times{};
    ReverbDelayLine preDelayLine;
    float lastModulationSize = -1.0f;
    std::array<ReverbDelayLine, numCombs> combsLeft, combsRight;
    std::array<RandomModulator, numCombs> modulatorsLeft, modulatorsRight;
    std::array<AllPassLine, numAllPasses> allPassesLeft, allPassesRight;
    FilterBase highPass, lowPass;
    int longestLine = 0;       // of the combs and all-passes
    int writtenSinceClear = 0; // samples every comb and all-pass has written since the last clear, up to longestLine
};
