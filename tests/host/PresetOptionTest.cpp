/*
 * Renders the built plug-ins through the test host, once for the VST3 path and once for the VST2
 * path. Each test gets a fresh folder from SetUp, render writes its WAV there and reads it back,
 * and TearDown removes the folder with everything in it. The first test compares two factory
 * presets with a start-up render, by tail level and by samples. The second writes malformed preset
 * files, and then names a missing one, and expects each run to fail.
 */
#include <gtest/gtest.h>

#include "host/HostRun.h"

// The test host's --preset through the built plug-ins: the program document reaches the plug-in the
// way each format carries state, and what plays is the preset, not the start-up program.
namespace
{
// Preset names given to render are paths relative to this factory folder in the source tree.
const juce::File factory (juce::File (LUMORA_SOURCE_DIR).getChildFile ("resources/factory"));

struct PresetOptionTest : public ::testing::TestWithParam<const char*>
{
    // TemporaryFile only supplies a unique path; SetUp turns it into a folder, and TearDown
    // deletes it recursively because the renders leave files in it.
    juce::TemporaryFile folder;

    void SetUp() override { folder.getFile().createDirectory(); }
    void TearDown() override { folder.getFile().deleteRecursively(); }

    // An empty preset leaves --preset off the command, so the render plays the start-up program.
    // Every render is 7 s at 44100 Hz offline, long enough for the tail windows the tests check.
    Rendered render (const juce::String& preset, const juce::String& name)
    {
        const auto wav = folder.getFile().getChildFile (name + ".wav");
        juce::StringArray arguments{ "render", GetParam(), wav.getFullPathName(), "--rate", "44100", "--seconds", "7", "--offline" };
        if (preset.isNotEmpty())
            arguments.addArray ({ "--preset", factory.getChildFile (preset).getFullPathName() });
        const auto run = HostRun::of (arguments);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        return Rendered::of (wav);
    }
};
} // namespace

TEST_P (PresetOptionTest, ALongTailPresetAndADryOneSoundAsThemselves)
{
    // The built-in phrase's last note ends at 3.8 s.
    const auto drone = render ("Lumora Classics/Pad/Dark Drone.plumora", "drone");
    const auto dry = render ("Lumora Classics/Bass/Round Sub Bass.plumora", "dry");
    const auto startup = render ({}, "startup");
    ASSERT_GT (drone.audio.getNumSamples(), 0);
    ASSERT_GT (dry.audio.getNumSamples(), 0);

    // All three renders, including the start-up one, must be audible while the phrase plays.
    for (const auto* r : { &drone, &dry, &startup })
        EXPECT_GT (r->peak (0.0, 3.8), 0.01f) << "the phrase plays";

    EXPECT_GT (drone.peak (5.0, 7.0), 1.0e-3f) << "the pad's reverb rings on past its release";
    EXPECT_LT (dry.peak (5.0, 7.0), 1.0e-5f) << "the dry bass is silent a second after its last note";

    // Neither is the start-up program played again.
    auto differs = [] (const Rendered& a, const Rendered& b)
    {
        // Only the left channel is compared, over the shorter of the two lengths; a single
        // differing sample is enough.
        for (int i = 0; i < std::min (a.audio.getNumSamples(), b.audio.getNumSamples()); ++i)
            if (a.audio.getSample (0, i) != b.audio.getSample (0, i))
                return true;
        return false;
    };
    EXPECT_TRUE (differs (drone, startup));
    EXPECT_TRUE (differs (dry, startup));
}

TEST_P (PresetOptionTest, ADocumentThatCannotBeDeliveredFailsTheRun)
{
    const auto wav = folder.getFile().getChildFile ("out.wav");
    struct Case
    {
        const char* label;
        std::string bytes;
    };
    // Each case is a file that exists but cannot be delivered; every run must fail and print
    // "cannot load preset".
    const Case cases[] = {
        { "not XML", "this is { not xml" },
        { "not a program", "<programs/>" },
        { "not UTF-8", "<kiv version=\"8\"><programs><program programname=\"\xe4\"/></programs></kiv>" },
    };
    for (const auto& c : cases)
    {
        const auto preset = folder.getFile().getChildFile ("bad.plumora");
        // The bytes are written as given, so each case reaches the host exactly as listed.
        ASSERT_TRUE (preset.replaceWithData (c.bytes.data(), c.bytes.size()));
        const auto run = HostRun::of ({ "render", GetParam(), wav.getFullPathName(), "--seconds", "1", "--preset", preset.getFullPathName() });
        EXPECT_NE (run.exitCode, 0) << c.label;
        EXPECT_TRUE (run.output.contains ("cannot load preset")) << c.label << ": " << run.output;
    }

    // For a preset file that does not exist, only the failing exit code is required, not the
    // message.
    const auto missing = HostRun::of ({ "render", GetParam(), wav.getFullPathName(), "--seconds", "1", "--preset", folder.getFile().getChildFile ("missing.plumora").getFullPathName() });
    EXPECT_NE (missing.exitCode, 0) << missing.output;
}

// Names each instantiation by the parameter's suffix: a path ending in ".vst3" gives "Vst3",
// anything else "Vst2".
INSTANTIATE_TEST_SUITE_P (BuiltFormats, PresetOptionTest, ::testing::Values (LUMORA_VST3_PATH, LUMORA_VST2_PATH),
                          [] (const auto& info)
                          { return juce::String (info.param).endsWith (".vst3") ? std::string ("Vst3") : std::string ("Vst2"); });
