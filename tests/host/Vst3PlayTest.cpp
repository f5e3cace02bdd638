/*
 * Plays the built VST3 offline through PluginHost::render with timed MIDI and checks the audio it
 * returns. The checks cover onsets at exact sample offsets, note endings by velocity zero, sustain
 * and all-notes-off, pitch bend and the mod wheel measured as pitch, a twelve-note chord, and
 * changes of sample rate. Events collects messages at sample positions, play sorts a copy and
 * renders it, and peak and pitchOf measure the result. Most tests load a fresh plug-in; the mod
 * wheel and chord tests render twice on one instance.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "host/HostedPlugin.h"

// The built VST3 played the way a host plays it: MIDI in, stereo out, through JUCE's VST3 hosting.
namespace
{
// All sample positions, render lengths and the pitch lags below are counted at this rate.
constexpr double rate = 48000.0;
constexpr float silence = 1.0e-5f; // -100 dB

using juce::MidiMessage;

struct Events
{
    juce::MidiMessageSequence sequence;

    // Converts a sample position to seconds at the fixed rate, e.g. 4800 becomes 0.1 s, and
    // returns itself so calls chain.
    Events& at (int sample, const MidiMessage& message)
    {
        sequence.addEvent (message, sample / rate);
        return *this;
    }
};

juce::AudioBuffer<float> play (juce::AudioPluginInstance& plugin, const Events& events, int numSamples, int blockSize = 512,
                               bool offline = true)
{
    PluginHost::RenderSettings settings;
    settings.sampleRate = rate;
    settings.blockSize = blockSize;
    // The render length in seconds is the sample count over the rate, e.g. 3 * 48000 samples gives
    // 3 s.
    settings.seconds = numSamples / rate;
    settings.offline = offline;
    // Sorts a copy, so the const events passed in stay as given.
    auto sequence = events.sequence;
    sequence.sort();
    return PluginHost::render (plugin, sequence, settings);
}

float peak (const juce::AudioBuffer<float>& audio, int from, int to)
{
    // to is clamped to the buffer's length, and an empty range gives 0, as for offset 0 in the
    // onset test.
    to = std::min (to, audio.getNumSamples());
    return std::max (audio.getMagnitude (0, from, to - from), audio.getMagnitude (1, from, to - from));
}

/** Parameters by the name a host shows (VST3 hands hosts numeric IDs). */
void setParameter (juce::AudioPluginInstance& plugin, const juce::String& name, float normalised)
{
    for (auto* parameter : PluginHost::ownParameters (plugin))
        if (parameter->getName (64) == name)
        {
            parameter->setValueNotifyingHost (normalised);
            return;
        }
    ADD_FAILURE() << "no parameter " << name;
}

/** Pitch in Hz of the left channel over [from, to) from the first strong autocorrelation peak. */
double pitchOf (const juce::AudioBuffer<float>& audio, int from, int to)
{
    const auto* x = audio.getReadPointer (0);
    // Lags run from 24 samples (2000 Hz) up to 1200 samples (40 Hz).
    const int minLag = (int) (rate / 2000.0), maxLag = (int) (rate / 40.0);
    // Leaves room for the longest lag plus one, e.g. a 12000-sample window sums 10799 products per
    // lag.
    const int length = to - from - maxLag - 1;
    // Sized so that the entries at minLag - 1 and maxLag + 1 exist as neighbours for the peak
    // test.
    std::vector<double> c ((size_t) maxLag + 2);
    for (int lag = minLag - 1; lag <= maxLag + 1; ++lag)
    {
        double sum = 0.0;
        for (int i = 0; i < length; ++i)
            sum += (double) x[from + i] * x[from + i + lag];
        c[(size_t) lag] = sum;
    }
    double best = 0.0;
    for (int lag = minLag; lag <= maxLag; ++lag)
        best = std::max (best, c[(size_t) lag]);
    // Takes the first lag that is a local maximum within 90% of the strongest, which favours the
    // fundamental over its multiples.
    for (int lag = minLag; lag <= maxLag; ++lag)
        if (c[(size_t) lag] >= 0.9 * best && c[(size_t) lag] >= c[(size_t) lag - 1] && c[(size_t) lag] >= c[(size_t) lag + 1])
        {
            const double a = c[(size_t) lag - 1], b = c[(size_t) lag], d = c[(size_t) lag + 1];
            const double denominator = a - 2.0 * b + d;
            // A parabola through the three values refines the lag, e.g. when a equals d the offset
            // is 0, and lag 109 gives about 440.4 Hz.
            return rate / (lag + (denominator != 0.0 ? 0.5 * (a - d) / denominator : 0.0));
        }
    // Reached only when no lag in range passes both tests.
    return 0.0;
}

// The uint8 cast selects JUCE's noteOn overload that takes a 0–127 integer velocity.
MidiMessage on (int note, int velocity = 100, int channel = 1) { return MidiMessage::noteOn (channel, note, (juce::uint8) velocity); }
MidiMessage off (int note, int channel = 1) { return MidiMessage::noteOff (channel, note); }
} // namespace

TEST (Vst3Play, NoteStartsAtItsSampleOffset)
{
    for (int offset : { 0, 300, 1000 })
    {
        auto plugin = loadBuiltVst3 (rate, 512);
        ASSERT_NE (plugin, nullptr);
        const auto audio = play (*plugin, Events().at (offset, on (60)), offset + 4800);
        EXPECT_EQ (peak (audio, 0, offset), 0.0f) << offset;
        EXPECT_GT (peak (audio, offset, offset + 4), 0.0f) << offset;
        EXPECT_GT (peak (audio, offset, offset + 4800), 0.01f) << offset;
    }
}

TEST (Vst3Play, VelocityZeroEndsTheNote)
{
    auto plugin = loadBuiltVst3 (rate, 512);
    ASSERT_NE (plugin, nullptr);
    // A note-on with velocity 0 at 0.1 s must end the note; the last 0.1 s of the 3 s render must
    // be below the silence level.
    const auto audio = play (*plugin, Events().at (0, on (60)).at (4800, on (60, 0)), 3 * 48000);
    EXPECT_GT (peak (audio, 0, 4800), 0.01f);
    EXPECT_LT (peak (audio, 3 * 48000 - 4800, 3 * 48000), silence);
}

TEST (Vst3Play, SustainHoldsAndReleases)
{
    auto plugin = loadBuiltVst3 (rate, 512);
    ASSERT_NE (plugin, nullptr);
    const int second = 48000;
    // The pedal goes down 10 samples after the note and lifts at 2 s. The note-off at 0.1 s must
    // be held until then, and the note must have died by the end of the 4 s render.
    const auto audio = play (*plugin,
                             Events()
                                 .at (0, on (60))
                                 .at (10, MidiMessage::controllerEvent (1, 64, 127))
                                 .at (4800, off (60))
                                 .at (2 * second, MidiMessage::controllerEvent (1, 64, 0)),
                             4 * second);
    EXPECT_GT (peak (audio, 2 * second - 4800, 2 * second), 0.01f);
    EXPECT_LT (peak (audio, 4 * second - 4800, 4 * second), silence);
}

TEST (Vst3Play, PitchBendReachesTheVoices)
{
    auto plugin = loadBuiltVst3 (rate, 512);
    ASSERT_NE (plugin, nullptr);
    // The expected ratio of 2^(2/12) treats this setting as a two-semitone bend range.
    setParameter (*plugin, "control pitch bend dco", 2.0f / 12.0f);
    // Full upward bend at 0.5 s; the pitch is measured in a window before it and in a window after
    // it.
    const auto audio = play (*plugin, Events().at (0, on (57)).at (24000, MidiMessage::pitchWheel (1, 16383)), 48000);
    const auto straight = pitchOf (audio, 12000, 24000);
    const auto bent = pitchOf (audio, 36000, 48000);
    ASSERT_GT (straight, 0.0);
    EXPECT_NEAR (bent / straight, std::pow (2.0, 2.0 / 12.0), 0.01);
}

TEST (Vst3Play, ModWheelReachesTheVoices)
{
    auto plugin = loadBuiltVst3 (rate, 512);
    ASSERT_NE (plugin, nullptr);
    setParameter (*plugin, "Mod Wheel LFO", 1.0f);
    // Both renders use one instance, with Mod Wheel LFO at full; only the second raises CC 1 to
    // 127.
    const auto still = play (*plugin, Events().at (0, on (57)), 48000);
    const auto wobbling = play (*plugin, Events().at (0, on (57)).at (0, MidiMessage::controllerEvent (1, 1, 127)), 48000);

    // The wheel adds vibrato: the pitch measured in short windows spreads.
    auto spread = [] (const juce::AudioBuffer<float>& audio)
    {
        double low = 1.0e9, high = 0.0;
        // Windows of 4800 samples every 2400 samples, starting at 12000 and ending at 48000: 14
        // measurements in all.
        for (int start = 12000; start + 4800 <= 48000; start += 2400)
        {
            const auto p = pitchOf (audio, start, start + 4800);
            low = std::min (low, p);
            high = std::max (high, p);
        }
        return high / low;
    };
    EXPECT_LT (spread (still), 1.002);
    EXPECT_GT (spread (wobbling), 1.01);
}

TEST (Vst3Play, TwelveNoteChordKeepsTwelveVoices)
{
    auto plugin = loadBuiltVst3 (rate, 512);
    ASSERT_NE (plugin, nullptr);
    // A normalised value of 1 is 12 voices, as expectedTexts in the parameter tests shows.
    setParameter (*plugin, "max voices", 1.0f);

    // All twelve start; releasing eleven leaves the first one sounding, which a smaller voice count
    // would have taken for a later note.
    Events events;
    // All twelve notes start at sample 100; notes 49 to 59 are released at 0.5 s, leaving note 48
    // held.
    for (int note = 48; note < 60; ++note)
        events.at (100, on (note));
    for (int note = 49; note < 60; ++note)
        events.at (24000, off (note));
    const auto audio = play (*plugin, events, 4 * 48000);
    EXPECT_GT (peak (audio, 3 * 48000, 4 * 48000), 0.01f);

    const auto alone = play (*plugin, Events().at (100, on (48)), 2 * 48000);
    // The pitch that remains is compared with note 48 played alone on the same instance.
    EXPECT_NEAR (pitchOf (audio, 3 * 48000, 4 * 48000) / pitchOf (alone, 48000, 2 * 48000), 1.0, 0.01) << "the note left is 48";
}

TEST (Vst3Play, AllNotesOffReleasesEverything)
{
    auto plugin = loadBuiltVst3 (rate, 512);
    ASSERT_NE (plugin, nullptr);
    Events events;
    for (int note : { 48, 52, 55, 60 })
        events.at (0, on (note));
    // The mod wheel is reset at the same moment as all-notes-off.
    events.at (4800, MidiMessage::controllerEvent (1, 1, 0)).at (4800, MidiMessage::allNotesOff (1));
    const auto audio = play (*plugin, events, 3 * 48000);
    EXPECT_GT (peak (audio, 0, 4800), 0.01f);
    EXPECT_LT (peak (audio, 3 * 48000 - 4800, 3 * 48000), silence);
}

TEST (Vst3Play, EachNewRateIsBuiltBeforeItsFirstSample)
{
    // Loaded at 44100 Hz; each pass of the loop below prepares the plug-in again for its own rate.
    auto plugin = loadBuiltVst3 (44100.0, 441);
    ASSERT_NE (plugin, nullptr);
    plugin->setNonRealtime (true);

    std::vector<double> pitches;
    for (double newRate : { 44100.0, 96000.0, 48000.0 })
    {
        // Blocks of 10 ms: 441, 960 and 480 samples.
        const int blockSize = (int) (newRate / 100.0);
        plugin->setRateAndBufferSizeDetails (newRate, blockSize);
        // The new rate is set and the plug-in prepared before the first block at that rate is
        // processed.
        plugin->prepareToPlay (newRate, blockSize);

        juce::AudioBuffer<float> block (2, blockSize);
        juce::AudioBuffer<float> audio (1, blockSize * 50);
        juce::MidiBuffer midi;
        for (int b = 0; b < 50; ++b)
        {
            block.clear();
            midi.clear();
            if (b == 0)
                midi.addEvent (on (57), 0);
            if (b == 49)
                midi.addEvent (off (57), blockSize - 1);
            plugin->processBlock (block, midi);
            for (int i = 0; i < blockSize; ++i)
                ASSERT_TRUE (std::isfinite (block.getSample (0, i)) && std::isfinite (block.getSample (1, i))) << newRate;
            audio.copyFrom (0, b * blockSize, block, 0, 0, blockSize);
        }
        // The pitch (rated in this rate's samples) must not depend on the rate.
        const auto* x = audio.getReadPointer (0);
        // Blocks 20 to 49 skip the attack, e.g. samples 9600 to 24000 at 48000 Hz.
        const int from = blockSize * 20, to = blockSize * 50;
        int first = -1, last = -1, count = 0;
        for (int i = from + 1; i < to; ++i)
            if (x[i - 1] <= 0.0f && x[i] > 0.0f)
            {
                if (first < 0)
                    first = i;
                last = i;
                ++count;
            }
        ASSERT_GT (count, 2) << newRate;
        // Rising zero crossings: count - 1 periods span last - first samples, e.g. 11 crossings
        // over 1090 samples at 48000 Hz give about 440 Hz.
        pitches.push_back ((count - 1) * newRate / (last - first));
        // Resources are released before the next rate is set and prepared.
        plugin->releaseResources();
    }
    // Pitches at 96000 and 48000 Hz must match the one at 44100 Hz within 1%.
    EXPECT_NEAR (pitches[1] / pitches[0], 1.0, 0.01);
    EXPECT_NEAR (pitches[2] / pitches[0], 1.0, 0.01);
}
