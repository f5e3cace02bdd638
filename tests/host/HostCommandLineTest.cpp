#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include "host/HostRun.h"

// The test host's command line: what it cannot do as asked it refuses, naming the cause, and
// writes nothing; what it is told it does.
namespace
{
const juce::String factoryPreset (juce::File (LUMORA_SOURCE_DIR).getChildFile ("resources/factory/Lumora Classics/Pad/Dark Drone.plumora").getFullPathName());

struct HostCommandLineTest : public ::testing::Test
{
    juce::TemporaryFile folder;
    juce::File wav;

    void SetUp() override
    {
        folder.getFile().createDirectory();
        wav = file ("out.wav");
    }
    void TearDown() override { folder.getFile().deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getFile().getChildFile (name); }

    juce::File fileWith (const juce::String& name, const juce::MemoryBlock& bytes) const
    {
        const auto f = file (name);
        EXPECT_TRUE (f.replaceWithData (bytes.getData(), bytes.getSize()));
        return f;
    }

    juce::MemoryBlock stateOf (const char* plugin, const juce::String& name) const
    {
        const auto run = HostRun::of ({ "state", plugin, file (name).getFullPathName() });
        EXPECT_EQ (run.exitCode, 0) << run.output;
        juce::MemoryBlock bytes;
        file (name).loadFileAsData (bytes);
        return bytes;
    }

    HostRun render (const char* plugin, const juce::StringArray& options) const
    {
        juce::StringArray arguments{ "render", plugin, wav.getFullPathName() };
        arguments.addArray (options);
        return HostRun::of (arguments);
    }
};
} // namespace

TEST_F (HostCommandLineTest, RefusesWhatItCannotDoAsAskedAndSaysWhy)
{
    juce::MemoryBlock preset;
    ASSERT_TRUE (juce::File (factoryPreset).loadFileAsData (preset));
    const auto vst3State = fileWith ("vst3.state", stateOf (LUMORA_VST3_PATH, "vst3-made.state"));
    const auto vst2State = fileWith ("vst2.state", stateOf (LUMORA_VST2_PATH, "vst2-made.state"));
    const auto garbage = fileWith ("garbage.state", juce::MemoryBlock ("CcnK\0\0\0\0FBChgarbage", 19));
    const auto empty = fileWith ("empty.state", {});
    const auto presetFile = fileWith ("preset.state", preset);

    struct Case
    {
        const char* plugin;
        juce::StringArray options;
        int exitCode;
        const char* named; // what the message must name
    };
    const Case cases[] = {
        { LUMORA_VST2_PATH, { "--seconds", "nan" }, 2, "--seconds" },
        { LUMORA_VST2_PATH, { "--rate", "nan" }, 2, "--rate" },
        { LUMORA_VST2_PATH, { "--rate", "inf" }, 2, "--rate" },
        { LUMORA_VST2_PATH, { "--seconds", "3000", "--rate", "768000" }, 2, "--seconds" },
        { LUMORA_VST2_PATH, { "--seconds", "2abc" }, 2, "--seconds" },
        { LUMORA_VST2_PATH, { "--seconds", "0" }, 2, "--seconds" },
        { LUMORA_VST2_PATH, { "--block", "0" }, 2, "--block" },
        { LUMORA_VST2_PATH, { "--block", "1.5" }, 2, "--block" },
        { LUMORA_VST2_PATH, { "--block", "99999999999" }, 2, "--block" },
        { LUMORA_VST2_PATH, { "--tempo", "0" }, 2, "--tempo" },
        { LUMORA_VST2_PATH, { "--tempo", "-120" }, 2, "--tempo" },
        { LUMORA_VST2_PATH, { "--tempo", "nan" }, 2, "--tempo" },
        { LUMORA_VST2_PATH, { "--seconds" }, 2, "--seconds" },
        { LUMORA_VST2_PATH, { "--midi", "" }, 2, "--midi" },
        { LUMORA_VST2_PATH, { "--sec", "2" }, 2, "--sec" },
        { LUMORA_VST2_PATH, { "--seconds=2" }, 2, "--seconds=2" },
        { LUMORA_VST2_PATH, { "--seconds", "2", "stray" }, 2, "stray" },
        { LUMORA_VST2_PATH, { "--state-in", garbage.getFullPathName() }, 1, "--state-in" },
        { LUMORA_VST2_PATH, { "--state-in", empty.getFullPathName() }, 1, "--state-in" },
        { LUMORA_VST2_PATH, { "--state-in", presetFile.getFullPathName() }, 1, "--state-in" },
        { LUMORA_VST2_PATH, { "--state-in", vst3State.getFullPathName() }, 1, "--state-in" },
        { LUMORA_VST3_PATH, { "--state-in", vst2State.getFullPathName() }, 1, "--state-in" },
        { LUMORA_VST3_PATH, { "--state-in", presetFile.getFullPathName() }, 1, "--state-in" },
    };
    for (const auto& c : cases)
    {
        const auto label = c.options.joinIntoString (" ");
        const auto run = render (c.plugin, c.options);
        EXPECT_EQ (run.exitCode, c.exitCode) << label << ": " << run.output;
        EXPECT_TRUE (run.output.contains (c.named)) << label << ": " << run.output;
        EXPECT_FALSE (wav.exists()) << label;
    }

    // Options render alone takes are not quietly dropped by the other commands.
    const auto info = HostRun::of ({ "info", LUMORA_VST2_PATH, "--seconds", "2" });
    EXPECT_EQ (info.exitCode, 2) << info.output;
    EXPECT_TRUE (info.output.contains ("--seconds")) << info.output;
}

TEST_F (HostCommandLineTest, AStateItWroteIsTakenByTheSameFormat)
{
    for (const char* plugin : { LUMORA_VST3_PATH, LUMORA_VST2_PATH })
    {
        SCOPED_TRACE (plugin);
        const auto state = file ("preset.state");
        const auto withPreset = render (plugin, { "--seconds", "1", "--preset", factoryPreset, "--state-out", state.getFullPathName() });
        ASSERT_EQ (withPreset.exitCode, 0) << withPreset.output;
        juce::MemoryBlock expected;
        ASSERT_TRUE (wav.loadFileAsData (expected));
        wav.deleteFile();

        const auto restored = render (plugin, { "--seconds", "1", "--state-in", state.getFullPathName() });
        ASSERT_EQ (restored.exitCode, 0) << restored.output;
        juce::MemoryBlock played;
        ASSERT_TRUE (wav.loadFileAsData (played));
        EXPECT_TRUE (played == expected) << "the restored state plays the preset";
        wav.deleteFile();
    }
}

TEST_F (HostCommandLineTest, AWavItCannotWriteFailsWithTheWritersReason)
{
    // A file where the output's folder should be: refused by the system whoever runs the test.
    ASSERT_TRUE (file ("not-a-folder").replaceWithText ("x"));
    wav = file ("not-a-folder/out.wav");
    const auto run = render (LUMORA_VST2_PATH, { "--seconds", "0.1" });
    EXPECT_EQ (run.exitCode, 1) << run.output;
    EXPECT_TRUE (run.output.contains ("cannot write " + wav.getFullPathName())) << run.output;
    EXPECT_TRUE (run.output.contains ("Not a directory")) << run.output;
}

TEST_F (HostCommandLineTest, InfoShowsDefaultsOnlyWhereTheFormatGivesThem)
{
    // Parameter rows: index, ID, name, default, text at default. VST3 carries defaults, VST2 none.
    auto parameterRows = [] (const char* plugin)
    {
        const auto run = HostRun::of ({ "info", plugin });
        EXPECT_EQ (run.exitCode, 0) << run.output;
        juce::StringArray lines, rows;
        lines.addLines (run.output);
        for (const auto& line : lines)
            if (line.isNotEmpty() && line.upToFirstOccurrenceOf ("\t", false, false).containsOnly ("0123456789") && line.contains ("\t"))
                rows.add (line);
        return rows;
    };
    const auto vst3 = parameterRows (LUMORA_VST3_PATH);
    const auto vst2 = parameterRows (LUMORA_VST2_PATH);
    ASSERT_EQ (vst3.size(), 74);
    ASSERT_EQ (vst2.size(), 74);

    int nonZeroDefaults = 0;
    for (const auto& row : vst3)
    {
        EXPECT_FALSE (row.endsWith ("\t-\t-")) << row;
        nonZeroDefaults += row.contains ("\t0.0000\t") ? 0 : 1;
    }
    EXPECT_GT (nonZeroDefaults, 0);
    for (const auto& row : vst2)
        EXPECT_TRUE (row.endsWith ("\t-\t-")) << row;
}
