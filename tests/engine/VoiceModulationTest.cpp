#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "support/AudioAnalysis.h"
#include "support/EngineHarness.h"

// Every modulation route of a voice, heard on the rendered sound of the whole engine: a saw (or a
// pulse) through the filter, with one route opened at a time and the rest of the plain test sound
// left as it is.

namespace
{
constexpr float rate = 48000.0f;

/** How bright a span sounds: the rms of the first difference over the rms of the signal (the rms
    frequency of its spectrum, in radians per sample). Rises with every harmonic the filter lets by. */
double brightness (const std::vector<float>& x, size_t from, size_t to)
{
    double signal = 0.0, difference = 0.0;
    for (size_t i = from + 1; i < to; ++i)
    {
        signal += (double) x[i] * x[i];
        const double d = (double) x[i] - x[i - 1];
        difference += d * d;
    }
    return std::sqrt (difference / std::max (signal, 1e-30));
}

/** Brightness over consecutive windows of the given length from `from` on. */
std::vector<double> brightnessTrack (const std::vector<float>& x, size_t from, size_t window)
{
    std::vector<double> track;
    for (size_t start = from; start + window <= x.size(); start += window)
        track.push_back (brightness (x, start, start + window));
    return track;
}

/** Pitch deviation in cents from a reference, over consecutive windows from `from` on. */
std::vector<double> pitchTrack (const std::vector<float>& x, size_t from, size_t window, double referenceHz)
{
    std::vector<double> track;
    for (size_t start = from; start + window <= x.size(); start += window)
    {
        const std::vector<float> span (x.begin() + (long) start, x.begin() + (long) (start + window));
        const double hz = AudioAnalysis::frequencyByZeroCrossings (span, rate);
        track.push_back (hz > 0.0 ? 1200.0 * std::log2 (hz / referenceHz) : 0.0);
    }
    return track;
}

double spread (const std::vector<double>& v)
{
    const auto [lo, hi] = std::minmax_element (v.begin(), v.end());
    return *hi - *lo;
}

/** Duty cycle (the shorter part of the period, 0..0.5) of a pulse over one window: the share of
    samples on either side of the window's midpoint. */
double duty (const std::vector<float>& x, size_t from, size_t to)
{
    const auto [lo, hi] = std::minmax_element (x.begin() + (long) from, x.begin() + (long) to);
    const float mid = 0.5f * (*lo + *hi);
    const auto above = std::count_if (x.begin() + (long) from, x.begin() + (long) to, [mid] (float v)
                                      { return v > mid; });
    const double share = (double) above / (double) (to - from);
    return std::min (share, 1.0 - share);
}

/** A free-running LFO at about 3 Hz with no delay, in the given waveform. */
void setFreeLfo (EngineHarness& h, float waveform)
{
    h.set ("lfotriggermode", 0.5f);
    h.set ("lforate", 0.5f);
    h.set ("lfodelaytime", 0.0f);
    h.set ("lfomanualtriggerenabled", 0.0f);
    h.set ("lfoinverted", 0.0f);
    h.set ("lfowaveform", waveform);
}

constexpr float sineWave = 0.0f, triangleWave = 1.0f, squareWave = 3.0f;

/** Three periods of note 48 (130.81 Hz) at 48 kHz, so each window holds whole periods. */
constexpr size_t threePeriods = 1101;
} // namespace

TEST (VoiceModulation, FullKeyFollowMovesTheCutoffWithThePitch)
{
    // With full key follow the filter keeps the same place among the harmonics an octave apart;
    // without it the octave above loses its upper harmonics to the fixed cutoff.
    auto eighthHarmonicDb = [] (float keyFollow, int note)
    {
        EngineHarness h (rate);
        h.set ("filtercutoff", 0.42f); // about 780 Hz
        h.set ("filterkeyboardvalue", keyFollow);
        h.engine->noteOn (1, note, 1.0f);
        const auto x = h.renderLeft ((int) rate);
        const double f0 = 440.0 * std::pow (2.0, (note - 69) / 12.0);
        const size_t from = (size_t) (0.2f * rate);
        return AudioAnalysis::toDb (AudioAnalysis::amplitudeAt (x, 8.0 * f0, rate, from)
                                    / AudioAnalysis::amplitudeAt (x, f0, rate, from));
    };

    const double followLow = eighthHarmonicDb (1.0f, 48), followHigh = eighthHarmonicDb (1.0f, 60);
    EXPECT_NEAR (followHigh, followLow, 3.0);

    const double fixedLow = eighthHarmonicDb (0.0f, 48), fixedHigh = eighthHarmonicDb (0.0f, 60);
    EXPECT_LT (fixedHigh, fixedLow - 12.0);

    // Note 60 is the pivot: key follow does not move its cutoff.
    EXPECT_NEAR (followHigh, fixedHigh, 1.0);
}

TEST (VoiceModulation, FilterEnvelopeOpensOrClosesByItsAmountAndSign)
{
    // A decay to sustain 0 in about a third of a second: the note starts with the envelope's full
    // offset on the cutoff and ends with none.
    struct Case
    {
        const char* name;
        float amount;
        float positive;
    };
    const Case cases[] = { { "none", 0.0f, 1.0f }, { "small up", 0.3f, 1.0f }, { "large up", 0.6f, 1.0f }, { "small down", 0.3f, 0.0f } };

    std::vector<double> ratios;
    for (const auto& c : cases)
    {
        EngineHarness h (rate);
        h.set ("filtercutoff", 0.45f);
        h.set ("adsrdecay", 0.5f);
        h.set ("adsrsustain", 0.0f);
        h.set ("filterenvelopevalue", c.amount);
        h.set ("filterenvelopemode", c.positive);
        h.engine->noteOn (1, 48, 1.0f);
        const auto x = h.renderLeft ((int) (2.0f * rate));
        const double early = brightness (x, 240, 240 + threePeriods);
        const double late = brightness (x, x.size() - threePeriods, x.size());
        ratios.push_back (early / late);
        SCOPED_TRACE (c.name);
        EXPECT_TRUE (AudioAnalysis::allFinite (x));
    }

    EXPECT_NEAR (ratios[0], 1.0, 0.05) << "no amount, no change";
    EXPECT_GT (ratios[1], 1.5) << "a positive envelope opens the filter at the start";
    EXPECT_GT (ratios[2], ratios[1] * 1.3) << "more amount opens it further";
    EXPECT_LT (ratios[3], 1.0 / 1.5) << "a negative envelope closes it at the start";
}

TEST (VoiceModulation, VelocityToEnvelopeAddsToTheFilterEnvelope)
{
    auto sustainedBrightness = [] (float velocityToEnvelope, float velocity)
    {
        EngineHarness h (rate);
        h.set ("filtercutoff", 0.4f);
        h.set ("controlvelocityenvelope", velocityToEnvelope);
        h.engine->noteOn (1, 48, velocity);
        const auto x = h.renderLeft ((int) (0.5f * rate));
        return brightness (x, x.size() - 4 * threePeriods, x.size());
    };

    EXPECT_GT (sustainedBrightness (0.2f, 1.0f), 1.5 * sustainedBrightness (0.2f, 0.1f));
    EXPECT_NEAR (sustainedBrightness (0.0f, 1.0f) / sustainedBrightness (0.0f, 0.1f), 1.0, 0.02);
}

TEST (VoiceModulation, VelocityToVolumeScalesTheLevel)
{
    // Gain = w × velocity + (1 − w).
    struct Case
    {
        float weight, velocity;
        double expectedRatio;
    };
    const Case cases[] = { { 1.0f, 0.25f, 0.25 }, { 0.5f, 0.25f, 0.625 }, { 0.0f, 0.25f, 1.0 }, { 1.0f, 1.0f, 1.0 } };

    auto level = [] (float weight, float velocity)
    {
        EngineHarness h (rate);
        h.set ("controlvelocityvolume", weight);
        h.engine->noteOn (1, 48, velocity);
        const auto x = h.renderLeft ((int) (0.3f * rate));
        return AudioAnalysis::rms (x, x.size() - 10 * threePeriods);
    };

    for (const auto& c : cases)
        EXPECT_NEAR (level (c.weight, c.velocity) / level (c.weight, 1.0f), c.expectedRatio, 0.02 * c.expectedRatio)
            << "weight " << c.weight << " velocity " << c.velocity;
}

TEST (VoiceModulation, PressureRaisesTheGainThroughTheVelocityWeight)
{
    // Target gain = 2 × w × pressure + w × velocity + (1 − w).
    auto levels = [] (float weight)
    {
        EngineHarness h (rate);
        h.set ("controlvelocityvolume", weight);
        h.engine->noteOn (1, 48, 0.5f);
        const auto before = h.renderLeft ((int) (0.4f * rate));
        h.voices().setChannelPressure (1, 0.25f);
        const auto after = h.renderLeft ((int) (0.4f * rate));
        return AudioAnalysis::rms (after, after.size() - 10 * threePeriods) / AudioAnalysis::rms (before, before.size() - 10 * threePeriods);
    };

    EXPECT_NEAR (levels (1.0f), 2.0, 0.04);    // 0.5 → 1.0
    EXPECT_NEAR (levels (0.5f), 1.3333, 0.03); // 0.75 → 1.0
    EXPECT_NEAR (levels (0.0f), 1.0, 0.01);
}

TEST (VoiceModulation, LfoMovesTheCutoffByItsAmount)
{
    auto brightnessSpread = [] (float amount)
    {
        EngineHarness h (rate);
        h.set ("filtercutoff", 0.45f);
        setFreeLfo (h, squareWave);
        h.set ("filtermodulationvalue", amount);
        h.engine->noteOn (1, 48, 1.0f);
        const auto x = h.renderLeft ((int) rate);
        const auto track = brightnessTrack (x, (size_t) (0.05f * rate), threePeriods);
        const auto [lo, hi] = std::minmax_element (track.begin(), track.end());
        return *hi / *lo;
    };

    EXPECT_LT (brightnessSpread (0.0f), 1.05);
    const double half = brightnessSpread (0.6f), full = brightnessSpread (1.0f);
    EXPECT_GT (half, 1.3);
    EXPECT_GT (full, half * 1.2);
}

TEST (VoiceModulation, PitchWheelMovesTheCutoffBothWays)
{
    auto sustainedBrightness = [] (float benderToFilter, float wheel)
    {
        EngineHarness h (rate);
        h.set ("filtercutoff", 0.45f);
        h.set ("controlbenderdco", 0.0f); // the wheel leaves the pitch alone
        h.set ("controlbenderfilter", benderToFilter);
        h.set ("pitchwheel", wheel);
        h.engine->noteOn (1, 48, 1.0f);
        const auto x = h.renderLeft ((int) (0.5f * rate));
        return brightness (x, x.size() - 4 * threePeriods, x.size());
    };

    const double centre = sustainedBrightness (0.2f, 0.5f);
    EXPECT_GT (sustainedBrightness (0.2f, 1.0f), 1.5 * centre);
    EXPECT_LT (sustainedBrightness (0.2f, 0.0f), centre / 1.5);
    EXPECT_NEAR (sustainedBrightness (0.0f, 1.0f) / centre, 1.0, 0.02);
}

TEST (VoiceModulation, ModWheelVibratoSwingsThePitchByTheWheel)
{
    // Vibrato = 6 semitones × the wheel route × the LFO triangle × the wheel.
    auto swing = [] (float route, float wheel, float waveform)
    {
        EngineHarness h (rate);
        setFreeLfo (h, waveform);
        h.set ("controlMwLfoDco", route);
        h.set ("modulationwheel", wheel);
        h.engine->noteOn (1, 69, 1.0f);
        const auto x = h.renderLeft ((int) rate);
        return pitchTrack (x, (size_t) (0.05f * rate), 480, 440.0);
    };

    const auto vibrato = swing (1.0f, 0.1f, triangleWave);
    EXPECT_NEAR (*std::max_element (vibrato.begin(), vibrato.end()), 60.0, 10.0);
    EXPECT_NEAR (*std::min_element (vibrato.begin(), vibrato.end()), -60.0, 10.0);

    // The wheel route always takes the triangle, whatever the LFO's waveform.
    EXPECT_NEAR (spread (swing (1.0f, 0.1f, squareWave)), spread (vibrato), 10.0);

    EXPECT_LT (spread (swing (1.0f, 0.0f, triangleWave)), 3.0);
    EXPECT_LT (spread (swing (0.0f, 1.0f, triangleWave)), 3.0);
}

TEST (VoiceModulation, DcoLfoVibratoSwingsThePitchByItsAmount)
{
    for (float value : { 0.3f, 0.5f })
    {
        EngineHarness h (rate);
        setFreeLfo (h, triangleWave);
        h.set ("dcolfovalue", value);
        const double expectedCents = 600.0 * h.state().dcoLfoAmount;
        h.engine->noteOn (1, 69, 1.0f);
        const auto x = h.renderLeft ((int) rate);
        const auto track = pitchTrack (x, (size_t) (0.05f * rate), 480, 440.0);
        EXPECT_GT (expectedCents, 50.0);
        EXPECT_NEAR (*std::max_element (track.begin(), track.end()), expectedCents, 0.15 * expectedCents) << value;
        EXPECT_NEAR (*std::min_element (track.begin(), track.end()), -expectedCents, 0.15 * expectedCents) << value;
    }

    // The amount route follows the LFO's own waveform: a square jumps between its two pitches.
    EngineHarness h (rate);
    setFreeLfo (h, squareWave);
    h.set ("dcolfovalue", 0.3f);
    const double expectedCents = 600.0 * h.state().dcoLfoAmount;
    h.engine->noteOn (1, 69, 1.0f);
    const auto x = h.renderLeft ((int) rate);
    const auto track = pitchTrack (x, (size_t) (0.05f * rate), 480, 440.0);
    const auto atAnExtreme = std::count_if (track.begin(), track.end(), [expectedCents] (double c)
                                            { return std::abs (std::abs (c) - expectedCents) < 0.15 * expectedCents; });
    EXPECT_GT ((double) atAnExtreme / (double) track.size(), 0.85);
}

TEST (VoiceModulation, LfoPulseWidthModulationMovesTheDutyCycle)
{
    auto dutyTrack = [] (float mode)
    {
        EngineHarness h (rate);
        h.set ("dcosawenabled", 0.0f);
        h.set ("dcopulseenabled", 1.0f);
        h.set ("dcopwmvalue", 0.6f);
        h.set ("dcopwmmode", mode);
        setFreeLfo (h, sineWave);
        h.engine->noteOn (1, 48, 1.0f);
        const auto x = h.renderLeft ((int) rate);
        std::vector<double> track;
        for (size_t start = (size_t) (0.05f * rate); start + threePeriods <= x.size(); start += threePeriods)
            track.push_back (duty (x, start, start + threePeriods));
        return track;
    };

    // "LFO": width 0.495 − (0.245 × triangle + 0.245) × 0.6, from 0.495 down to 0.201.
    const auto lfo = dutyTrack (1.0f);
    EXPECT_NEAR (*std::max_element (lfo.begin(), lfo.end()), 0.495, 0.04);
    EXPECT_NEAR (*std::min_element (lfo.begin(), lfo.end()), 0.201, 0.04);

    // "MAN": a fixed 0.495 − 0.47 × 0.6 = 0.213.
    const auto manual = dutyTrack (0.5f);
    EXPECT_LT (spread (manual), 0.02);
    EXPECT_NEAR (manual.front(), 0.213, 0.02);
}

TEST (VoiceModulation, EngineOffSilencesTheVoicesWhileTheirEnvelopesRun)
{
    EngineHarness h (rate);
    h.set ("engineoff", 1.0f);
    h.engine->noteOn (1, 48, 1.0f);
    EXPECT_EQ (AudioAnalysis::peak (h.renderLeft ((int) (0.2f * rate))), 0.0);

    h.set ("engineoff", 0.0f);
    const auto x = h.renderLeft ((int) (0.2f * rate));
    EXPECT_GT (AudioAnalysis::rms (x, x.size() / 2), 0.02) << "the held note sounds again";
}
