#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include "support/TemporaryHome.h"

// Each render runs in a process of its own, as a host session would: the plug-in's random drifts
// start from the same seed, so the same MIDI must give the same audio, whatever the block size.
namespace
{
juce::MemoryBlock renderInOwnProcess (const juce::File& wav, int blockSize)
{
    juce::StringArray command{ LUMORA_HOST_PATH, "render", LUMORA_VST3_PATH, wav.getFullPathName(),
                               "--block", juce::String (blockSize), "--seconds", "2", "--offline" };
    juce::ChildProcess process;
    EXPECT_TRUE (process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    const auto output = process.readAllProcessOutput();
    EXPECT_TRUE (process.waitForProcessToFinish (120000));
    EXPECT_EQ (process.getExitCode(), 0u) << output;

    juce::MemoryBlock data;
    EXPECT_TRUE (wav.loadFileAsData (data)) << wav.getFullPathName();
    return data;
}
} // namespace

TEST (Vst3RepeatableRender, SameMidiSameAudioAtEveryBlockSize)
{
    TemporaryHome home;
    const auto reference = renderInOwnProcess (home.scratch ("reference.wav"), 512);
    ASSERT_GT (reference.getSize(), 44u + 2 * 48000 * 2);

    // Some sound must be in it: not every byte past the header is zero.
    bool anyNonZero = false;
    for (size_t i = 100; i < reference.getSize() && ! anyNonZero; ++i)
        anyNonZero = static_cast<const char*> (reference.getData())[i] != 0;
    EXPECT_TRUE (anyNonZero);

    EXPECT_EQ (renderInOwnProcess (home.scratch ("again.wav"), 512), reference) << "second render";
    for (int blockSize : { 1, 17, 4096 })
        EXPECT_EQ (renderInOwnProcess (home.scratch ("block" + juce::String (blockSize) + ".wav"), blockSize), reference)
            << "block size " << blockSize;
}
