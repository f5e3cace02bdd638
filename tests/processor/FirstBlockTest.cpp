#include <gtest/gtest.h>

#include "KivCoreTestSupport.h"

using namespace KivCoreTestSupport;
using juce::MidiMessage;

// The first block of an instance's life, the first after a rate change and the first after a
// program load are blocks like any other: what arrives at their sample 0 sounds as it would one
// sample later.
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int length = 12000; // 0.25 s

enum class Start
{
    created,
    rateChanged,  // a block at another rate first
    programLoaded // a block, then a program loaded from the presets folder
};

enum class Play
{
    chord,
    pedalAlone,
    arpeggiatedKey
};

juce::File factoryPreset (KivCore& core, const char* path)
{
    return juce::File (core.getPresetsDirectory()).getChildFile (path);
}

void load (KivCore& core, const juce::File& file)
{
    ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
    core.loadPreset (file.loadFileAsString(), file.getFullPathName(), file.getFileNameWithoutExtension());
}

Timeline eventsAt (Play play, int sample)
{
    switch (play)
    {
        case Play::chord:
        {
            Timeline chord;
            for (int note : { 60, 64, 67, 71, 74 })
                chord.push_back ({ sample, MidiMessage::noteOn (1, note, (juce::uint8) 100) });
            return chord;
        }
        case Play::pedalAlone: return { { sample, MidiMessage::controllerEvent (1, 64, 127) } };
        case Play::arpeggiatedKey: return { { sample, MidiMessage::noteOn (1, 60, (juce::uint8) 100) } };
    }
    return {};
}

Stereo renderFrom (Start start, Play play, int sample)
{
    auto core = makeCore (1234, false);
    const auto program = play == Play::arpeggiatedKey ? "Lumora Classics/Arp/Pulse Arp 16th.plumora"
                                                      : "Lumora Classics/Pad/Warm Analog Pad.plumora";
    // Created and rate-changed instances play the start-up program, or the arpeggio loaded before
    // any audio as a bounce does it.
    if (start != Start::programLoaded && play == Play::arpeggiatedKey)
        load (*core, factoryPreset (*core, program));
    if (start == Start::rateChanged)
        render (*core, {}, blockSize, blockSize, 44100.0);
    if (start == Start::programLoaded)
    {
        render (*core, {}, blockSize, blockSize, rate);
        load (*core, factoryPreset (*core, program));
    }
    return render (*core, eventsAt (play, sample), length, blockSize, rate);
}

double levelDb (const Stereo& s) { return AudioAnalysis::toDb (AudioAnalysis::rms (s.left)); }
} // namespace

TEST (FirstBlock, EventsAtSampleZeroSoundAsOneSampleLater)
{
    TemporaryHome home; // one presets folder for every processor here
    for (auto start : { Start::created, Start::rateChanged, Start::programLoaded })
        for (auto play : { Play::chord, Play::pedalAlone, Play::arpeggiatedKey })
        {
            SCOPED_TRACE (testing::Message() << "start " << (int) start << ", play " << (int) play);
            const auto atZero = renderFrom (start, play, 0);
            const auto atOne = renderFrom (start, play, 1);
            ASSERT_TRUE (atZero.allFinite() && atOne.allFinite());

            if (play == Play::pedalAlone)
            {
                // The pedal holds notes; it never starts one.
                EXPECT_LT (atZero.peak(), 1.0e-4f);
                EXPECT_LT (atOne.peak(), 1.0e-4f);
                continue;
            }

            // Every note of a chord, and an arpeggio from its key on.
            EXPECT_GT (atOne.peak(), 0.01f);
            EXPECT_NEAR (levelDb (atZero), levelDb (atOne), 0.3);
            EXPECT_NEAR (atZero.firstAbove (1.0e-4f) + 1, atOne.firstAbove (1.0e-4f), 2);
        }
}
