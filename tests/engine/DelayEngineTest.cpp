#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "engine/DelayEngine.h"
#include "processor/ParameterIds.h"
#include "tests/engine/EffectTestSupport.h"

using namespace EffectTestSupport;
namespace ids = ParameterIds;

namespace
{
struct DelayFixture : ::testing::Test
{
    ParameterSet parameterSet;
    DelayEngine delay{ parameterSet.params };

    void prepare (float rate)
    {
        delay.prepare (rate);
        set (ids::delayDryWet, 1.0f);
        set (ids::delayTime, 0.0f);
        set (ids::delaySync, 0.0f);
        set (ids::delaySpread, 0.5f);
        set (ids::delayTone, 0.5f);
        set (ids::delayFeedback, 0.0f);
    }

    void set (const juce::String& id, float v) { delay.parameterChanged (id, v); }

    void settle (float rate, float seconds = 1.0f) { render (delay, std::vector<float> ((size_t) (seconds * rate), 0.0f)); }

    /** Renders an impulse after the time smoother settled; returns the output. */
    Stereo impulseResponse (float rate, float seconds)
    {
        settle (rate);
        return render (delay, impulse ((size_t) (seconds * rate)));
    }

    static double echoEnergy (const std::vector<float>& x, size_t centre, size_t halfWidth)
    {
        return rms (x, centre > halfWidth ? centre - halfWidth : 0, centre + halfWidth);
    }
};

float freeTimeValueFor (float seconds)
{
    // Inverse of the free time curve (fraction of four seconds).
    return std::log ((seconds / 4.0f + 0.042105265f) / 0.052105263f) / 2.9957323f;
}
} // namespace

// Echo times, found as the peak of the first echo of an impulse (dry at 0 so only echoes sound).
TEST_F (DelayFixture, EchoTimesFreeAndSynced)
{
    struct Case
    {
        float rate;
        float time;
        bool sync;
        float tempo;
        float expectedSeconds;
    };
    const Case cases[] = {
        { 44100.0f, 0.0f, false, 120.0f, 0.04f },
        { 48000.0f, 0.0f, false, 120.0f, 0.04f },
        { 96000.0f, 0.0f, false, 120.0f, 0.04f },
        { 44100.0f, freeTimeValueFor (0.76f), false, 120.0f, 0.76f },
        { 48000.0f, 1.0f, false, 120.0f, 4.0f },
        { 48000.0f, 0.3f, true, 120.0f, 0.5f },   // "1/4" at 120 bpm
        { 44100.0f, 0.0f, true, 120.0f, 0.125f }, // "1/16"
        { 44100.0f, 0.3f, true, 90.0f, 4.0f * 15.0f / 90.0f },
        { 44100.0f, 1.0f, true, 120.0f, 4.0f }, // "4/1." would be 24 s: held at the longest
    };

    for (const auto& c : cases)
    {
        prepare (c.rate);
        delay.setTempo (c.tempo);
        set (ids::delaySync, c.sync ? 1.0f : 0.0f);
        set (ids::delayTime, c.time);

        const auto out = impulseResponse (c.rate, c.expectedSeconds + 0.2f);
        const size_t echo = peakIndex (out.left, 1, out.left.size());
        const float seconds = static_cast<float> (echo) / c.rate;
        EXPECT_NEAR (seconds, c.expectedSeconds, 0.0005f) << c.rate << " " << c.time << " " << c.sync;
        EXPECT_EQ (peakIndex (out.right, 1, out.right.size()), echo);
    }
}

// Spread 0: the left time is half the right one, and the right side keeps 0.75 of the left
// side's feedback (measured as the ratio of successive echoes on each side).
TEST_F (DelayFixture, SpreadShortensLeftAndThinsRightFeedback)
{
    const float rate = 44100.0f;
    prepare (rate);
    set (ids::delayTime, freeTimeValueFor (0.2f));
    set (ids::delaySpread, 0.0f);
    set (ids::delayFeedback, 0.7f);

    const auto out = impulseResponse (rate, 1.0f);
    const size_t right1 = peakIndex (out.right, 1, out.right.size() / 2);
    const size_t left1 = peakIndex (out.left, 1, (size_t) (0.15f * rate));
    EXPECT_NEAR ((float) left1 / (float) right1, 0.5f, 0.01f);

    const size_t halfWidth = 200;
    const double leftRatio = echoEnergy (out.left, 2 * left1, halfWidth) / echoEnergy (out.left, left1, halfWidth);
    const double rightRatio = echoEnergy (out.right, 2 * right1, halfWidth) / echoEnergy (out.right, right1, halfWidth);
    EXPECT_NEAR (rightRatio / leftRatio, 0.75, 0.03);
}

TEST_F (DelayFixture, DryWetMix)
{
    const float rate = 44100.0f;
    struct Case
    {
        float mix;
        float dry;
        float wet;
    };
    const Case cases[] = { { 0.25f, 1.0f, 0.25f }, { 0.5f, 1.0f, 0.5f }, { 0.75f, 0.5f, 0.75f }, { 1.0f, 0.0f, 1.0f } };

    prepare (rate);
    const auto reference = impulseResponse (rate, 0.1f); // mix 1: the echo alone
    const size_t echo = peakIndex (reference.left, 1, reference.left.size());
    const double referenceEcho = echoEnergy (reference.left, echo, 100);
    ASSERT_GT (referenceEcho, 0.0);

    for (const auto& c : cases)
    {
        prepare (rate);
        set (ids::delayDryWet, c.mix);
        const auto out = impulseResponse (rate, 0.1f);
        EXPECT_FLOAT_EQ (out.left[0], c.dry) << c.mix;
        EXPECT_NEAR (echoEnergy (out.left, echo, 100) / referenceEcho, c.wet, 0.01) << c.mix;
    }
}

// Mix 0 passes the signal bit for bit and empties the lines, so raising it again brings back no
// old echo.
TEST_F (DelayFixture, MixZeroPassesUnchangedAndClears)
{
    const float rate = 44100.0f;
    prepare (rate);
    set (ids::delayFeedback, 0.9f);
    settle (rate);
    Noise noise;
    std::vector<float> input (4410);
    for (auto& x : input)
        x = noise.next();
    render (delay, input); // the lines now hold echoes

    set (ids::delayDryWet, 0.0f);
    for (size_t i = 0; i < input.size(); ++i)
    {
        float l = input[i], r = -input[i];
        const float inL = l, inR = r;
        delay.processSample (l, r);
        ASSERT_EQ (std::memcmp (&l, &inL, sizeof (float)), 0);
        ASSERT_EQ (std::memcmp (&r, &inR, sizeof (float)), 0);
    }

    set (ids::delayDryWet, 1.0f);
    const auto after = render (delay, std::vector<float> ((size_t) rate, 0.0f));
    EXPECT_EQ (peakAbs (after.left), 0.0f);
    EXPECT_EQ (peakAbs (after.right), 0.0f);
}

// A clear is heard exactly like emptied lines: after it, a line that held loud echoes and a line
// that only ever held silence give the same output, sample for sample, for longer than the line.
TEST_F (DelayFixture, AfterAClearOldEchoesNeverSound)
{
    const float rate = 44100.0f;
    Noise noise;
    std::vector<float> loud ((size_t) (4.5f * rate)), later ((size_t) (5.0f * rate));
    for (auto& x : loud)
        x = noise.next();
    for (size_t i = 0; i < later.size(); i += 3001)
        later[i] = 0.5f;

    auto afterClear = [&] (bool loudHistory)
    {
        DelayEngine line (parameterSet.params);
        line.prepare (rate);
        for (auto [id, v] : { std::pair{ ids::delayDryWet, 1.0f }, { ids::delayTime, 1.0f }, { ids::delaySync, 0.0f }, { ids::delaySpread, 0.2f }, { ids::delayTone, 0.7f }, { ids::delayFeedback, 0.8f } })
            line.parameterChanged (id, v);
        render (line, loudHistory ? loud : std::vector<float> (loud.size(), 0.0f));
        line.parameterChanged (ids::delayDryWet, 0.0f);
        render (line, std::vector<float> (64, 0.0f));
        line.parameterChanged (ids::delayDryWet, 1.0f);
        return render (line, later);
    };

    const auto heard = afterClear (true), reference = afterClear (false);
    ASSERT_GT (peakAbs (reference.left), 0.01f);
    EXPECT_EQ (heard.left, reference.left);
    EXPECT_EQ (heard.right, reference.right);
}

// Full feedback with the tone open: the loop gain stays below one and the soft clipper bounds every
// repeat, so loud input never runs away and the echoes die out once it stops.
TEST_F (DelayFixture, FullFeedbackStaysBoundedAndDecays)
{
    for (float tone : { 0.5f, 1.0f, 0.0f })
    {
        const float rate = 44100.0f;
        prepare (rate);
        set (ids::delayTone, tone);
        set (ids::delayFeedback, 1.0f);
        settle (rate, 0.5f);

        Noise noise;
        std::vector<float> input ((size_t) (10.0f * rate), 0.0f);
        for (size_t i = 0; i < (size_t) (2.0f * rate); ++i)
            input[i] = 4.0f * noise.next();
        const auto out = render (delay, input);

        EXPECT_TRUE (allFinite (out.left) && allFinite (out.right)) << tone;
        EXPECT_LE (peakAbs (out.left), 5.0f) << tone;
        const double early = rms (out.left, (size_t) (2.5f * rate), (size_t) (3.5f * rate));
        const double late = rms (out.left, (size_t) (9.0f * rate), (size_t) (10.0f * rate));
        EXPECT_LT (late, 0.8 * early) << tone;
    }
}

// A tempo at or beyond the limits is stored but leaves the times alone; a broken tempo never
// gives a time that is not a number or outside the line.
TEST_F (DelayFixture, TempoLimits)
{
    prepare (44100.0f);
    set (ids::delaySync, 1.0f);
    set (ids::delayTime, 0.3f);
    const float atStart = delay.getTargetTime (0);
    EXPECT_NEAR (atStart, 0.125f, 1.0e-6f);

    for (float bpm : { 1.0f, 1000.0f, 5000.0f })
    {
        delay.setTempo (bpm);
        EXPECT_EQ (delay.getTempo(), bpm);
        EXPECT_EQ (delay.getTargetTime (0), atStart) << bpm;
    }

    delay.setTempo (60.0f);
    EXPECT_NEAR (delay.getTargetTime (0), 0.25f, 1.0e-6f);

    for (float bpm : { 0.0f, -120.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        delay.setTempo (bpm);
        set (ids::delayTime, 0.35f); // a parameter change recomputes the times with the stored tempo
        for (int channel : { 0, 1 })
        {
            const float t = delay.getTargetTime (channel);
            EXPECT_TRUE (std::isfinite (t)) << bpm;
            EXPECT_GE (t, 0.01f) << bpm;
            EXPECT_LE (t, 1.0f) << bpm;
        }
    }
    const auto out = render (delay, impulse (44100));
    EXPECT_TRUE (allFinite (out.left));
}

// Memory comes from prepare; the per-block rate check rebuilds only when the rate really changed
// without a prepare, and a rate of zero or below falls back to 41 kHz.
TEST_F (DelayFixture, LinesAreBuiltForTheRate)
{
    delay.prepare (48000.0f);
    EXPECT_EQ (delay.getLineLength(), 192001);
    delay.setSampleRate (48000.0f);
    EXPECT_EQ (delay.getLineLength(), 192001);
    delay.setSampleRate (96000.0f);
    EXPECT_EQ (delay.getLineLength(), 384001);
    delay.setSampleRate (0.0f);
    EXPECT_EQ (delay.getLineSampleRate(), 41000.0f);
    delay.setSampleRate (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (delay.getLineSampleRate(), 41000.0f);
    delay.setSampleRate (10.0f);
    EXPECT_EQ (delay.getLineLength(), 41);
}

// Values the parameter trees never deliver still give a defined, finite result.
TEST_F (DelayFixture, OutOfRangeParameterValuesStayFinite)
{
    prepare (44100.0f);
    for (const auto* id : { &ids::delayDryWet, &ids::delayTime, &ids::delaySpread, &ids::delayTone, &ids::delayFeedback })
        for (float v : { -1.0f, 2.0f, std::numeric_limits<float>::quiet_NaN() })
            set (*id, v);
    set (ids::delayDryWet, 1.0f);
    Noise noise;
    std::vector<float> input (44100);
    for (auto& x : input)
        x = noise.next();
    const auto out = render (delay, input);
    EXPECT_TRUE (allFinite (out.left) && allFinite (out.right));
}

// The parameter set primes the engine with its current values.
TEST_F (DelayFixture, UpdateAllParametersReadsTheParameterSet)
{
    delay.prepare (44100.0f);
    parameterSet.params.getParameter (ids::delayDryWet)->setValueNotifyingHost (0.75f);
    parameterSet.params.getParameter (ids::delaySpread)->setValueNotifyingHost (0.0f);
    delay.updateAllParameters();
    EXPECT_FLOAT_EQ (delay.getWetGain(), 0.75f);
    EXPECT_FLOAT_EQ (delay.getDryGain(), 0.5f);
    EXPECT_NEAR (delay.getTargetTime (0), 0.5f * delay.getTargetTime (1), 1.0e-6f);
}
