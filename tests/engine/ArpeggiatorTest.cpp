#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>
#include <vector>

#include "engine/Arpeggiator.h"
#include "engine/KivRandom.h"
#include "engine/Lfo.h"
#include "engine/VoiceManager.h"
#include "processor/ParameterIds.h"
#include "tests/engine/EngineTestFixture.h"

namespace ids = ParameterIds;

namespace
{
constexpr float down = 0.0f, upAndDown = 0.5f, up = 1.0f;
constexpr float normal = 0.0f, asPlayed = 1.0f, randomOrder = 2.0f, upAndDownTwice = 3.0f;

/** Synced rate value for a table index 0..17. */
float syncedRate (int index) { return static_cast<float> (index) / 17.0f; }

struct ArpFixture : EngineTestFixture
{
    Arpeggiator& arp() { return engine->getArpeggiator(); }

    void SetUp() override
    {
        EngineTestFixture::SetUp();
        set (ids::engineoff, 1.0f); // the voices start and stop but skip their sound: fast renders
        set (ids::arpenabled, 1.0f);
        set (ids::arpsyncenabled, 0.0f);
        set (ids::hostsync, 0.0f);
        renderSamples (1);
    }

    void press (std::initializer_list<int> notes)
    {
        for (int n : notes)
            engine->noteOn (1, n, 0.8f);
    }

    std::vector<int> sequence()
    {
        renderSamples (1); // requests from parameter handlers are carried out before the next step
        std::vector<int> notes;
        for (int i = 0; i < arp().getStepCount(); ++i)
            notes.push_back (arp().getStep (i).note);
        return notes;
    }

    /** Notes the voices actually start, step by step, over the given samples. */
    std::vector<int> playedNotes (int samples)
    {
        std::vector<int> notes;
        int lastIndex = arp().getStepIndex();
        for (int i = 0; i < samples; ++i)
        {
            renderSamples (1);
            if (arp().getStepIndex() != lastIndex)
            {
                lastIndex = arp().getStepIndex();
                auto& voices = engine->getVoiceManager();
                notes.push_back (voices.getVoice (voices.getActiveVoice (0)).getNote());
            }
        }
        return notes;
    }

    /** Steps per second over a stretch of rendering. */
    double stepRate (double seconds)
    {
        const int samples = (int) (seconds * sampleRate);
        int steps = 0, first = -1, last = -1;
        int lastIndex = arp().getStepIndex();
        for (int i = 0; i < samples; ++i)
        {
            renderSamples (1);
            if (arp().getStepIndex() != lastIndex)
            {
                lastIndex = arp().getStepIndex();
                if (first < 0)
                    first = i;
                last = i;
                ++steps;
            }
        }
        return steps >= 2 ? (double) (steps - 1) * sampleRate / (double) (last - first) : 0.0;
    }

    std::string rateText() { return params.currentValueText (ids::arprate).toStdString(); }
};
} // namespace

TEST_F (ArpFixture, SequencesForEveryModeRangeAndSpecialMode)
{
    struct Case
    {
        const char* name;
        std::vector<int> keys; // in pressing order
        float mode, range, special;
        std::vector<int> expected;
    };
    const std::vector<Case> cases = {
        { "up", { 60, 64, 67 }, up, 0, normal, { 60, 64, 67 } },
        { "down", { 60, 64, 67 }, down, 0, normal, { 67, 64, 60 } },
        { "up and down", { 60, 64, 67 }, upAndDown, 0, normal, { 60, 64, 67, 64 } },
        { "up and down, two keys", { 64, 60 }, upAndDown, 0, normal, { 60, 64 } },
        { "up, two octaves", { 60, 64, 67 }, up, 0.5f, normal, { 60, 64, 67, 72, 76, 79 } },
        { "down, two octaves", { 60, 64, 67 }, down, 0.5f, normal, { 67, 64, 60, 55, 52, 48 } },
        { "up, three octaves", { 67, 60 }, up, 1.0f, normal, { 60, 67, 72, 79, 84, 91 } },
        { "up and down, two octaves", { 60, 64, 67 }, upAndDown, 0.5f, normal, { 60, 64, 67, 72, 76, 79, 76, 72, 67, 64 } },
        { "as played, newest first", { 60, 67, 64 }, up, 0, asPlayed, { 64, 67, 60 } },
        { "as played, down, two octaves", { 60, 67, 64 }, down, 0.5f, asPlayed, { 64, 67, 60, 52, 55, 48 } },
        { "as played, up and down", { 60, 67, 64 }, upAndDown, 0, asPlayed, { 64, 67, 60, 67 } },
        { "random keeps the played order", { 60, 67, 64 }, up, 0, randomOrder, { 64, 67, 60 } },
        { "up and down twice", { 60, 64, 67 }, down, 0, upAndDownTwice, { 60, 64, 67, 67, 64, 60 } },
        { "up and down twice, one key", { 60 }, up, 0, upAndDownTwice, { 60, 60 } },
        { "up and down twice, two octaves", { 64, 60 }, down, 0.5f, upAndDownTwice, { 60, 64, 72, 76, 76, 72, 64, 60 } },
        // Octave copies beyond the MIDI note range are left out, never played as another note.
        { "top of the range", { 100, 110 }, up, 1.0f, normal, { 100, 110, 112, 122, 124 } },
        { "bottom of the range", { 5, 20 }, down, 1.0f, normal, { 20, 5, 8 } },
    };

    for (const auto& c : cases)
    {
        set (ids::arpmode, c.mode);
        set (ids::arprange, c.range);
        set (ids::arpspecialmode, c.special);
        renderSamples (1);
        for (int key : c.keys)
            engine->noteOn (1, key, 0.8f);
        EXPECT_EQ (sequence(), c.expected) << c.name;
        for (int key : c.keys)
            engine->noteOff (key);
        ASSERT_EQ (arp().getHeldCount(), 0) << c.name;
    }
}

// The voices play the steps in order: keys 60, 64, 67 "UP & DOWN" play 60 64 67 64 60 64 ...
TEST_F (ArpFixture, VoicesPlayTheSequence)
{
    set (ids::arpmode, upAndDown);
    set (ids::arprange, 0.0f);
    set (ids::arpspecialmode, normal);
    set (ids::arprate, 1.0f); // 25 steps per second
    press ({ 67, 60, 64 });
    const auto played = playedNotes ((int) (0.5f * sampleRate));
    ASSERT_GE (played.size(), 8u);
    const std::vector<int> expected{ 60, 64, 67, 64, 60, 64, 67, 64 };
    EXPECT_EQ (std::vector<int> (played.begin(), played.begin() + 8), expected);

    // Every step releases the previous note: one voice holds its gate at a time.
    int held = 0;
    for (int v = 0; v < VoiceManager::numVoices; ++v)
        held += engine->getVoiceManager().getVoice (v).gate ? 1 : 0;
    EXPECT_EQ (held, 1);
}

// The arpeggio is heard: each step sounds at its own pitch, measured by autocorrelation.
TEST_F (ArpFixture, StepsSoundAtTheirPitch)
{
    set (ids::engineoff, 0.0f);
    set (ids::dcosawenabled, 1.0f);
    set (ids::dcopulseenabled, 0.0f);
    set (ids::dcosuboscenabled, 0.0f);
    set (ids::dconoisevolume, 0.0f);
    set (ids::filtercutoff, 0.7f);
    set (ids::filterresonance, 0.0f);
    set (ids::filterenvelopevalue, 0.0f);
    set (ids::dcolfovalue, 0.0f);
    set (ids::vcamode, 0.0f);
    set (ids::unisonovoices, 0.0f);
    set (ids::chorus1enable, 0.0f);
    set (ids::chorus2enable, 0.0f);
    set (ids::arpmode, up);
    set (ids::arprange, 0.0f);
    set (ids::arpsyncenabled, 1.0f);
    set (ids::arprate, syncedRate (6)); // "1/8" at 120 bpm: four steps per second
    EXPECT_EQ (rateText(), "1/8");
    press ({ 57, 69, 64 });

    const int stepLength = (int) (0.25f * sampleRate);
    std::vector<float> out ((size_t) (4 * stepLength));
    juce::ScopedNoDenormals noDenormals;
    for (auto& x : out)
    {
        float r;
        engine->renderSample (x, r);
    }

    // Autocorrelation pitch: the shortest lag whose peak comes close to the best one (so an octave
    // below never wins), refined between samples.
    const auto pitchAt = [&] (int from)
    {
        const int window = 4096;
        const int shortest = (int) (sampleRate / 1000.0f), longest = (int) (sampleRate / 100.0f);
        std::vector<double> c ((size_t) longest + 2, 0.0);
        double best = 0.0;
        for (int lag = shortest - 1; lag <= longest + 1; ++lag)
        {
            double sum = 0.0, energyA = 0.0, energyB = 0.0;
            for (int i = 0; i < window; ++i)
            {
                const double a = out[(size_t) (from + i)], b = out[(size_t) (from + i + lag)];
                sum += a * b;
                energyA += a * a;
                energyB += b * b;
            }
            c[(size_t) lag] = sum / std::sqrt (energyA * energyB + 1.0e-30);
            if (lag >= shortest && lag <= longest)
                best = std::max (best, c[(size_t) lag]);
        }
        for (int lag = shortest; lag <= longest; ++lag)
        {
            const double here = c[(size_t) lag], before = c[(size_t) lag - 1], after = c[(size_t) lag + 1];
            if (here >= 0.9 * best && here >= before && here >= after)
            {
                const double curvature = before - 2.0 * here + after;
                const double shift = curvature < 0.0 ? 0.5 * (before - after) / curvature : 0.0;
                return (float) (sampleRate / ((double) lag + shift));
            }
        }
        return 0.0f;
    };

    // Steps start at 0, 0.25, 0.5, 0.75 s; measure the middle of each.
    const float expected[] = { 220.0f, 329.63f, 440.0f, 220.0f };
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR (pitchAt (k * stepLength + stepLength / 4), expected[k], expected[k] * 0.01f) << k;
}

TEST_F (ArpFixture, FreeAndSyncedRates)
{
    press ({ 60, 64, 67 });
    struct Case
    {
        bool synced;
        float value;
        float tempo;
        double stepsPerSecond;
        const char* label;
    };
    const Case cases[] = {
        { false, 0.0f, 120.0f, 1.0, "1.00 Hz" },
        { false, 0.5f, 120.0f, 5.39, "5.39 Hz" },
        { false, 1.0f, 120.0f, 25.0, "25.00 Hz" },
        { true, syncedRate (9), 120.0f, 8.0, "1/16" },
        { true, syncedRate (9), 90.0f, 6.0, "1/16" },
        { true, syncedRate (3), 120.0f, 2.0, "1/4" },
        { true, syncedRate (11), 120.0f, 12.0, "1/16T" },
    };
    for (const auto& c : cases)
    {
        engine->getEngineState().tempo = c.tempo;
        set (ids::arpsyncenabled, c.synced ? 1.0f : 0.0f);
        set (ids::arprate, c.value);
        engine->requestRateUpdate(); // the tempo changed too
        EXPECT_EQ (rateText(), c.label);
        EXPECT_NEAR (stepRate (c.stepsPerSecond < 2.0 ? 3.5 : 1.5), c.stepsPerSecond, 0.01 * c.stepsPerSecond) << c.label;
    }
}

// The rate follows a new sample rate: the same setting keeps its speed in seconds.
TEST_F (ArpFixture, RateKeepsItsSpeedAcrossSampleRates)
{
    set (ids::arpsyncenabled, 1.0f);
    set (ids::arprate, syncedRate (9));
    buildEngine (96000.0f);
    set (ids::engineoff, 1.0f);
    set (ids::arpenabled, 1.0f);
    press ({ 60, 64 });
    EXPECT_NEAR (stepRate (1.0), 8.0, 0.08);
}

// MIDI clock drives the synced arpeggio: "1/16" steps every 6 ticks, "1/4." every 35; a start
// resets the count; with sync off the clock is ignored and the free rate runs.
TEST_F (ArpFixture, MidiClockTicksPerStep)
{
    press ({ 60, 64, 67 });
    set (ids::midiclocksync, 1.0f);
    set (ids::arpsyncenabled, 1.0f);
    auto& clock = arp().getClock();

    const auto ticksBetweenSteps = [&] (int ticks)
    {
        std::vector<int> stepTicks;
        int lastIndex = arp().getStepIndex();
        for (int t = 1; t <= ticks; ++t)
        {
            clock.midiClockTick();
            renderSamples (20);
            if (arp().getStepIndex() != lastIndex)
            {
                lastIndex = arp().getStepIndex();
                stepTicks.push_back (t);
            }
        }
        return stepTicks;
    };

    set (ids::arprate, syncedRate (9));
    clock.midiStart();
    EXPECT_EQ (ticksBetweenSteps (24), (std::vector<int>{ 6, 12, 18, 24 }));

    set (ids::arprate, syncedRate (1));
    clock.midiStart();
    EXPECT_EQ (ticksBetweenSteps (72), (std::vector<int>{ 35, 70 }));

    // A start in the middle of a step begins the count again.
    set (ids::arprate, syncedRate (9));
    clock.midiStart();
    ticksBetweenSteps (4);
    clock.midiStart();
    EXPECT_EQ (ticksBetweenSteps (6), (std::vector<int>{ 6 }));

    // Ticks per step for every synced rate: the integer part of 6 ÷ multiplier.
    const int ticks[] = { 48, 35, 32, 24, 17, 16, 12, 8, 8, 6, 4, 4, 3, 2, 2, 2, 1, 1 };
    for (int index = 0; index < 18; ++index)
        EXPECT_EQ (ArpClock::ticksPerStepAt (index), ticks[index]) << index;

    // Sync off: the free rate runs and the clock is ignored.
    set (ids::arpsyncenabled, 0.0f);
    set (ids::arprate, 1.0f);
    EXPECT_NEAR (stepRate (0.5), 25.0, 0.5);
}

// Notes on channel 16 step the arpeggio when the channel-16 trigger and sync are on.
TEST_F (ArpFixture, StepRequestsDriveTheExternalClock)
{
    press ({ 60, 64, 67 });
    set (ids::miditriggerarp16sync, 1.0f);
    set (ids::arpsyncenabled, 1.0f);
    set (ids::arprate, syncedRate (17));
    renderSamples (4800);
    const int before = arp().getStepIndex();
    renderSamples (4800);
    EXPECT_EQ (arp().getStepIndex(), before); // no internal clock

    arp().getClock().requestStep();
    renderSamples (1);
    EXPECT_NE (arp().getStepIndex(), before);
}

// Host position: the clock's phase follows the host's quarter notes, and crossing a step boundary
// between two blocks steps at once.
TEST_F (ArpFixture, HostPositionSync)
{
    press ({ 60, 64, 67 });
    set (ids::arpsyncenabled, 1.0f);
    set (ids::arprate, syncedRate (9)); // sixteenths: four steps per quarter note
    auto& clock = arp().getClock();
    renderSamples (1);

    clock.syncToHostPosition (120.0, 2.3);
    EXPECT_NEAR (clock.phase, 0.2, 1.0e-9);

    clock.phase = 0.97;
    clock.syncToHostPosition (120.0, 3.0 + 0.01 / 4.0);
    const int before = arp().getStepIndex();
    renderSamples (1);
    EXPECT_NE (arp().getStepIndex(), before);

    // Broken positions and tempos keep the clock defined.
    for (double bpm : { 0.0, -60.0, 1.0e12, std::numeric_limits<double>::quiet_NaN() })
    {
        clock.syncToHostPosition (bpm, std::numeric_limits<double>::infinity());
        EXPECT_TRUE (clock.phase >= 0.0 && clock.phase < 1.0) << bpm;
        EXPECT_TRUE (std::isfinite (clock.getIncrement()) && clock.getIncrement() > 0.0) << bpm;
        renderSamples (100);
    }
}

// Following the host, the first key's step sounds at once and the next falls on the grid line,
// also where the host's position comes once for a block that holds both.
TEST_F (ArpFixture, AfterTheFirstStepTheHostsGridHolds)
{
    set (ids::arpsyncenabled, 1.0f);
    set (ids::arprate, syncedRate (9)); // sixteenths: a step every 6000 samples at 120 bpm
    auto& clock = arp().getClock();
    auto& voices = engine->getVoiceManager();

    constexpr int blockSize = 8000, keyAt = 1000;
    std::vector<int> steps;
    int gatedVoice = -1;
    for (int at = 0; at < 2 * blockSize; ++at)
    {
        if (at % blockSize == 0)
            clock.syncToHostPosition (120.0, at / 24000.0);
        if (at == keyAt)
            press ({ 60, 64 });
        renderSamples (1);
        for (int i = 0; i < VoiceManager::numVoices; ++i)
            if (voices.getVoice (i).gate && i != gatedVoice)
            {
                gatedVoice = i;
                steps.push_back (at);
                break;
            }
    }
    ASSERT_GE (steps.size(), 3u);
    EXPECT_EQ (steps[0], keyAt);
    EXPECT_NEAR (steps[1], 6000, 1);
    EXPECT_NEAR (steps[2], 12000, 1);
}

// The latch: released keys leave the pattern playing; a new key replaces it; releasing the latch
// with no key held ends the arpeggio.
TEST_F (ArpFixture, HoldLatch)
{
    set (ids::arprate, 1.0f);
    set (ids::voicehold, 1.0f);
    press ({ 60, 64, 67 });
    for (int n : { 60, 64, 67 })
        engine->noteOff (n);
    EXPECT_EQ (sequence(), (std::vector<int>{ 67, 64, 60 }));
    EXPECT_GE (playedNotes ((int) (0.3f * sampleRate)).size(), 5u);

    // Changing the mode while latched re-orders the latched notes.
    set (ids::arpmode, up);
    EXPECT_EQ (sequence(), (std::vector<int>{ 60, 64, 67 }));

    press ({ 72 });
    EXPECT_EQ (sequence(), (std::vector<int>{ 72 }));
    engine->noteOff (72);

    set (ids::voicehold, 0.0f);
    EXPECT_EQ (sequence(), std::vector<int>{});
    renderSamples (1);
    for (int v = 0; v < VoiceManager::numVoices; ++v)
        EXPECT_FALSE (engine->getVoiceManager().getVoice (v).gate) << v;

    // The sustain pedal latches too (audio thread), and its release ends a latched arpeggio at once.
    arp().setHold (true);
    press ({ 62 });
    engine->noteOff (62);
    EXPECT_EQ (sequence(), (std::vector<int>{ 62 }));
    arp().setHold (false);
    EXPECT_EQ (arp().getStepCount(), 0);
}

// With one key held and no latch, a note-off for any note ends the arpeggio and its voice; a second
// note-on for a held note changes nothing.
TEST_F (ArpFixture, LastKeyEndsTheArpeggio)
{
    press ({ 60 });
    engine->noteOn (5, 60, 0.1f);
    EXPECT_EQ (arp().getHeldCount(), 1);
    renderSamples (100);
    engine->noteOff (61);
    EXPECT_EQ (arp().getStepCount(), 0);
    EXPECT_EQ (arp().getHeldCount(), 0);
    for (int v = 0; v < VoiceManager::numVoices; ++v)
        EXPECT_FALSE (engine->getVoiceManager().getVoice (v).gate) << v;
}

TEST_F (ArpFixture, RandomNeverRepeatsAStep)
{
    KivRandom::seed (3);
    set (ids::arpspecialmode, randomOrder);
    set (ids::arprate, 1.0f);
    for (const auto& keys : { std::vector<int>{ 60, 62 }, std::vector<int>{ 60, 62, 64, 65, 67 } })
    {
        set (ids::arpenabled, 0.0f);
        set (ids::arpenabled, 1.0f);
        renderSamples (1);
        for (int k : keys)
            engine->noteOn (1, k, 0.5f);

        std::vector<int> counts (keys.size(), 0);
        int previous = -1, steps = 0;
        auto& voices = engine->getVoiceManager();
        for (int i = 0; i < 200000; ++i)
        {
            const int before = arp().getStepIndex();
            renderSamples (1);
            if (arp().getStepIndex() == before && i > 0)
                continue;
            const int note = voices.getVoice (voices.getActiveVoice (0)).getNote();
            ASSERT_NE (note, previous) << "step " << steps;
            previous = note;
            ++steps;
        }
        EXPECT_GT (steps, 100);
    }
}

// More keys than the step memory can arpeggiate over three octaves with a return: the arpeggio
// uses the newest keys and never plays a note outside the MIDI range.
TEST_F (ArpFixture, ManyHeldKeysStayWithinTheStepMemory)
{
    for (float special : { normal, upAndDownTwice })
    {
        set (ids::arpenabled, 0.0f);
        set (ids::arpenabled, 1.0f);
        set (ids::arpmode, upAndDown);
        set (ids::arprange, 1.0f);
        set (ids::arpspecialmode, special);
        set (ids::arprate, 1.0f);
        renderSamples (1);
        for (int n = 0; n < 128; ++n)
            engine->noteOn (1, n, 0.5f);
        engine->noteOn (1, 128, 0.5f); // not a MIDI note: ignored
        engine->noteOn (1, -3, 0.5f);
        EXPECT_EQ (arp().getHeldCount(), 128);

        const auto steps = sequence();
        EXPECT_GT (steps.size(), 0u);
        EXPECT_LE (steps.size(), (size_t) Arpeggiator::maxSteps);
        for (int n : steps)
            ASSERT_TRUE (n >= 0 && n <= 127) << n;
        for (int n : playedNotes ((int) (0.2f * sampleRate)))
            ASSERT_TRUE (n >= 0 && n <= 127) << n;

        for (int n = 0; n < 128; ++n)
            engine->noteOff (n);
        EXPECT_EQ (arp().getStepCount(), 0);
    }
}

// Structural changes from another thread (mode, range, latch, switching the arpeggiator) while the
// audio thread plays keys: everything stays within its fixed memory and defined.
TEST_F (ArpFixture, ParameterThreadAndAudioThreadTogether)
{
    set (ids::arprate, 1.0f);
    std::atomic<bool> running{ true };
    std::thread parameterThread ([&]
                                 {
        int i = 0;
        while (running.load())
        {
            engine->parameterChanged (ids::arpmode, (float) (i % 3) * 0.5f);
            engine->parameterChanged (ids::arprange, (float) ((i / 3) % 3) * 0.5f);
            engine->parameterChanged (ids::arpspecialmode, (float) (i % 4));
            engine->parameterChanged (ids::voicehold, (float) ((i / 7) % 2));
            if (i % 50 == 0)
                engine->parameterChanged (ids::arpenabled, 1.0f);
            engine->parameterChanged (ids::arprate, (float) (i % 10) / 10.0f);
            engine->parameterChanged (ids::arpsyncenabled, (float) ((i / 10) % 2));
            ++i;
        } });

    juce::Random random (7);
    for (int block = 0; block < 2000; ++block)
    {
        const int note = random.nextInt (128);
        if (random.nextBool())
            engine->noteOn (1, note, 0.7f);
        else
            engine->noteOff (note);
        renderSamples (32);
        ASSERT_LE (arp().getStepCount(), Arpeggiator::maxSteps);
        ASSERT_LE (arp().getHeldCount(), Arpeggiator::maxHeldNotes);
    }
    running = false;
    parameterThread.join();
}

// The arpeggiator restarts the LFO at every step, delay included.
TEST_F (ArpFixture, EveryStepRestartsTheLfo)
{
    set (ids::lfotriggermode, 0.5f); // "FREE": only the delay restarts
    set (ids::lfodelaytime, 0.3f);
    set (ids::arprate, 0.5f);
    press ({ 60, 64 });
    int lastIndex = arp().getStepIndex();
    int steps = 0;
    for (int i = 0; i < (int) sampleRate && steps < 3; ++i)
    {
        renderSamples (1);
        if (arp().getStepIndex() != lastIndex)
        {
            lastIndex = arp().getStepIndex();
            ++steps;
            EXPECT_LT (engine->getLfo().getFade(), 1.0e-6f);
        }
    }
    EXPECT_EQ (steps, 3);
}
