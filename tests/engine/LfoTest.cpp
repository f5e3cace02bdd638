#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "engine/EngineState.h"
#include "engine/KivRandom.h"
#include "engine/Lfo.h"

namespace
{
struct LfoFixture : ::testing::Test
{
    MidiOutBuffer midiOut;
    std::array<MpeNoteState, 128> notes;
    EngineState state{ midiOut, notes };
    std::unique_ptr<Lfo> lfo;

    void build (float rate, int triggerMode, float lfoRate, int waveform = 1, float delay = 0.0f)
    {
        state.lfoTriggerMode = triggerMode;
        state.lfoRate = lfoRate;
        state.lfoWaveform = waveform;
        state.lfoDelayTime = delay;
        state.lfoDelayFactor = (std::pow (10.0f, delay) - 1.0f) / 9.0f;
        lfo = std::make_unique<Lfo> (state, rate);
    }

    /** Frequency of the triangle output, from its upward zero crossings. */
    double measuredFrequency (float rate, double seconds)
    {
        const int total = (int) (seconds * rate);
        int first = -1, last = -1, crossings = 0;
        float previous = 0.0f;
        for (int i = 0; i < total; ++i)
        {
            lfo->tick();
            const float now = state.lfoTriangle;
            if (i > 0 && previous < 0.0f && now >= 0.0f)
            {
                if (first < 0)
                    first = i;
                last = i;
                ++crossings;
            }
            previous = now;
        }
        return crossings >= 2 ? (double) (crossings - 1) * rate / (double) (last - first) : 0.0;
    }

    std::string text() const { return Lfo::rateText (state.lfoTriggerMode, state.lfoRate).toStdString(); }
};

constexpr int synced = 0, freeRunning = 1, noteTrigger = 2;
constexpr int sine = 0, triangle = 1, square = 3, randomHold = 4;
} // namespace

TEST_F (LfoFixture, FreeRatesByCountingCycles)
{
    struct Case
    {
        float value;
        double hz;
        const char* label;
    };
    const Case cases[] = { { 0.5f, 3.089, "3.09 Hz" }, { 1.0f, 20.0, "20.00 Hz" }, { 0.25f, 0.9253, "0.93 Hz" } };
    for (float rate : { 44100.0f, 96000.0f })
        for (const auto& c : cases)
        {
            build (rate, freeRunning, c.value);
            EXPECT_EQ (text(), c.label);
            EXPECT_NEAR (measuredFrequency (rate, 3.0), c.hz, 0.005 * c.hz) << rate << " " << c.value;
        }

    build (44100.0f, freeRunning, 0.0f);
    EXPECT_NEAR (lfo->getRate(), 0.001, 1.0e-5);
}

TEST_F (LfoFixture, SyncedRatesFollowTheTempo)
{
    struct Case
    {
        float tempo;
        int index;
        double hz;
        const char* label;
    };
    const Case cases[] = {
        { 120.0f, 29, 8.0, "1/16" },
        { 120.0f, 23, 2.0, "1/4" },
        { 90.0f, 29, 6.0, "1/16" },
        { 120.0f, 31, 12.0, "1/16T" },
        { 120.0f, 26, 4.0, "1/8" },
    };
    for (const auto& c : cases)
    {
        state.tempo = c.tempo;
        build (48000.0f, synced, (float) c.index / 31.0f);
        EXPECT_EQ (text(), c.label);
        EXPECT_NEAR (measuredFrequency (48000.0f, 2.0), c.hz, 0.005 * c.hz) << c.label << " at " << c.tempo;
    }

    state.tempo = 120.0f;
    build (48000.0f, synced, 0.0f);
    EXPECT_EQ (text(), "16/1");
    EXPECT_NEAR (lfo->getRate(), 0.03125, 1.0e-7);

    // A tempo change is heard once the rate is recomputed; the phase runs on.
    build (48000.0f, synced, 29.0f / 31.0f);
    state.tempo = 60.0f;
    lfo->updateRate();
    EXPECT_NEAR (measuredFrequency (48000.0f, 2.0), 4.0, 0.02);
}

// "lfodelaytime" 0.5: silent for 2 × (10^0.5 - 1) / 9 = 0.4805 s after a restart, then a linear
// fade-in at (1.2 - 0.5) × 1.6 per second, full after a further 0.893 s. Measured on a square wave
// that stays at +1 (the slowest free rate), so the output is the fade itself.
TEST_F (LfoFixture, DelayThenFadeIn)
{
    for (float rate : { 44100.0f, 96000.0f })
    {
        build (rate, freeRunning, 0.0f, square, 0.5f);
        lfo->restart (true);
        int firstSound = -1, full = -1;
        float atHalfway = 0.0f;
        const int halfway = (int) ((0.4805 + 0.4465) * rate);
        for (int i = 0; i < (int) (2.0f * rate); ++i)
        {
            lfo->tick();
            if (firstSound < 0 && state.lfoOutput != 0.0f)
                firstSound = i;
            if (full < 0 && state.lfoOutput >= 0.999f)
                full = i;
            if (i == halfway)
                atHalfway = state.lfoOutput;
        }
        EXPECT_NEAR (firstSound / rate, 0.4805, 0.002) << rate;
        EXPECT_NEAR (full / rate, 0.4805 + 0.893, 0.005) << rate;
        EXPECT_NEAR (atHalfway, 0.5f, 0.01f) << rate;
    }

    // No delay: full output from the first sample on (once the smoothing settled).
    build (44100.0f, freeRunning, 0.0f, square, 0.0f);
    lfo->restart (true);
    lfo->tick();
    EXPECT_EQ (lfo->getFade(), 1.0f);
}

TEST_F (LfoFixture, ManualTriggerGatesTheOutput)
{
    const float rate = 44100.0f;
    build (rate, freeRunning, 0.0f, square, 0.5f);
    state.lfoManualTriggerEnabled = true;
    state.lfoManualTriggerActive = false;
    for (int i = 0; i < 44100; ++i)
    {
        lfo->tick();
        ASSERT_EQ (state.lfoOutput, 0.0f);
    }

    // Active: fades in at (2.4 - 2d) × 0.8 per second, no hold time: full after 0.893 s at d = 0.5.
    state.lfoManualTriggerActive = true;
    int full = -1;
    for (int i = 0; i < 88200 && full < 0; ++i)
    {
        lfo->tick();
        if (state.lfoOutput >= 0.999f)
            full = i;
    }
    EXPECT_NEAR (full / rate, 0.893, 0.005);

    // With no delay it opens at once.
    state.lfoManualTriggerActive = false;
    lfo->tick();
    state.lfoDelayTime = 0.0f;
    state.lfoManualTriggerActive = true;
    lfo->tick();
    lfo->tick();
    EXPECT_EQ (lfo->getFade(), 1.0f);
}

// Which restarts move the phase and which restart the delay.
TEST_F (LfoFixture, RestartRules)
{
    struct Case
    {
        int mode;
        bool restartDelay;
        bool phaseRestarts;
    };
    const Case cases[] = {
        { synced, false, true },
        { synced, true, true },
        { noteTrigger, false, true },
        { noteTrigger, true, true },
        { freeRunning, false, false },
        { freeRunning, true, false },
    };
    const float rate = 44100.0f;
    for (const auto& c : cases)
    {
        state.tempo = 120.0f;
        build (rate, c.mode, c.mode == synced ? 23.0f / 31.0f : 0.6f, triangle, 0.2f);
        for (int i = 0; i < (int) (1.3f * rate); ++i) // past the delay, mid-cycle
            lfo->tick();
        const float fadeBefore = lfo->getFade();
        ASSERT_NEAR (fadeBefore, 1.0f, 1.0e-3f);
        const float triangleBefore = state.lfoTriangle;

        lfo->restart (c.restartDelay);
        lfo->tick();
        if (c.phaseRestarts)
            EXPECT_NEAR (state.lfoTriangle, 0.0f, 1.0e-3f) << c.mode;
        else
            EXPECT_NEAR (state.lfoTriangle, triangleBefore, 0.01f) << c.mode;
        EXPECT_EQ (lfo->getFade() < 0.01f, c.restartDelay) << c.mode;
    }
}

// "RND" picks a new value once per cycle, at the sample where the phase wraps, and the output
// follows it smoothly over about twenty samples.
TEST_F (LfoFixture, RandomWaveHoldsOneValuePerCycle)
{
    KivRandom::seed (5);
    const float rate = 44100.0f;
    build (rate, freeRunning, 1.0f, randomHold); // 20 Hz
    const int total = (int) rate;                // 20 cycles
    int changes = 0;
    float previous = 0.0f, previousStep = 0.0f;
    bool checkedSmoothing = false;
    for (int i = 0; i < total; ++i)
    {
        lfo->tick();
        const float stepSize = state.lfoOutput - previous;
        if (i > 100 && std::abs (stepSize) > 1.0e-3f && std::abs (previousStep) < 1.0e-5f)
        {
            ++changes;
            if (! checkedSmoothing)
            {
                // First sample of a change moves 5 % of the way; the rest comes over ~20 samples.
                const float before = previous;
                float after = state.lfoOutput;
                for (int k = 0; k < 200; ++k, ++i)
                {
                    lfo->tick();
                    after = state.lfoOutput;
                }
                const float target = before + (after - before);
                EXPECT_NEAR (stepSize, 0.05f * (target - before), 0.01f * std::abs (target - before));
                checkedSmoothing = true;
                previous = after;
                previousStep = 0.0f;
                continue;
            }
        }
        previousStep = stepSize;
        previous = state.lfoOutput;
    }
    // One new value per wrap: about 20, the first one or two lost to the start-up.
    EXPECT_GE (changes, 17);
    EXPECT_LE (changes, 20);
}

// A note-triggered cycle from phase 0, read at eighths of the cycle: the sine starts upward, the saw
// rises from -1 to +1 and the square holds +1 for the first half and -1 for the second.
TEST_F (LfoFixture, WaveShapesOverOneCycle)
{
    const float rate = 48000.0f;
    const double s = std::sqrt (0.5);
    struct Case
    {
        const char* name;
        int waveform;
        std::array<double, 7> atEighths; // 1/8 .. 7/8 of the cycle
        double rms;
    };
    const Case cases[] = {
        { "sine", sine, { s, 1.0, s, 0.0, -s, -1.0, -s }, std::sqrt (0.5) },
        { "saw", 2, { -0.75, -0.5, -0.25, 0.0, 0.25, 0.5, 0.75 }, std::sqrt (1.0 / 3.0) },
        { "square", square, { 1.0, 1.0, 1.0, 0.0, -1.0, -1.0, -1.0 }, 1.0 },
        { "triangle", triangle, { 0.5, 1.0, 0.5, 0.0, -0.5, -1.0, -0.5 }, std::sqrt (1.0 / 3.0) },
    };
    for (const auto& c : cases)
    {
        build (rate, noteTrigger, 0.5f, c.waveform);
        lfo->restart (true);
        const int cycle = (int) std::lround (255.0 / lfo->getIncrement());
        std::vector<float> out ((size_t) cycle);
        for (auto& v : out)
        {
            lfo->tick();
            v = state.lfoOutput;
        }
        // The smoothing lags by about 20 samples; the table is 256 steps long for a 255-step cycle.
        for (int k = 1; k <= 7; ++k)
        {
            if (k == 4 && c.waveform == square)
                continue; // the edge itself
            const double t = (double) k / 8.0;
            const int at = (int) std::lround (t * cycle) + 20;
            const double expected = c.waveform == sine ? std::sin (2.0 * M_PI * t * 255.0 / 256.0) : c.atEighths[(size_t) k - 1];
            EXPECT_NEAR (out[(size_t) at], expected, 0.02) << c.name << " at " << k << "/8";
        }
        double sum = 0.0;
        for (float v : out)
            sum += (double) v * v;
        EXPECT_NEAR (std::sqrt (sum / cycle), c.rms, 0.01) << c.name;
    }
}

// Inversion flips the output and the filter copy, not the triangle; the filter copy is asymmetric.
TEST_F (LfoFixture, InversionAndFilterScaling)
{
    const float rate = 44100.0f;
    for (float sign : { 1.0f, -1.0f })
    {
        state.lfoSign = sign;
        build (rate, freeRunning, 0.0f, square); // stays at +1
        for (int i = 0; i < 2000; ++i)
            lfo->tick();
        EXPECT_NEAR (state.lfoOutput, sign, 1.0e-4f);
        EXPECT_NEAR (state.lfoFilterOutput, sign > 0 ? 0.42f : -0.462f, 1.0e-4f);
        EXPECT_GT (state.lfoTriangle, 0.0f);
        EXPECT_LT (state.lfoTriangle, 0.01f);
    }
    state.lfoSign = 1.0f;
}

// Broken host tempos give a finite, non-negative rate and the LFO keeps running.
TEST_F (LfoFixture, BrokenTemposStayDefined)
{
    for (float tempo : { 0.0f, -120.0f, 1.0e9f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        state.tempo = tempo;
        build (48000.0f, synced, 1.0f, sine);
        EXPECT_TRUE (std::isfinite (lfo->getIncrement())) << tempo;
        EXPECT_GE (lfo->getIncrement(), 0.0) << tempo;
        for (int i = 0; i < 10000; ++i)
        {
            lfo->tick();
            ASSERT_TRUE (std::isfinite (state.lfoOutput) && std::abs (state.lfoOutput) <= 1.0f) << tempo;
        }
    }
    state.tempo = 120.0f;

    // Even at the construction rate of 10 Hz, where one sample spans many cycles.
    build (10.0f, freeRunning, 1.0f, sine);
    for (int i = 0; i < 1000; ++i)
        lfo->tick();
    EXPECT_TRUE (std::isfinite (state.lfoOutput));
}
