#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

// Each built module exports its entry points and nothing else, so two builds (or the VST2 and the
// VST3) in one host process never bind to each other's code or embedded data.
namespace
{
/** The names a module exports, sorted, one space between. */
juce::String exportedNames (const juce::File& module)
{
    juce::ChildProcess nm;
    EXPECT_TRUE (nm.start (juce::StringArray{ "nm", "-D", "--defined-only", "--format=posix", module.getFullPathName() },
                           juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    const auto output = nm.readAllProcessOutput();
    EXPECT_TRUE (nm.waitForProcessToFinish (60000));
    EXPECT_EQ (nm.getExitCode(), 0u) << output;

    juce::StringArray lines, names;
    lines.addLines (output);
    for (const auto& line : lines)
        if (line.isNotEmpty())
            names.add (line.upToFirstOccurrenceOf (" ", false, false));
    names.sort (false);
    return names.joinIntoString (" ");
}
} // namespace

TEST (ModuleExports, EachModuleExportsItsEntryPointsOnly)
{
    const auto vst3Modules = juce::File (LUMORA_VST3_PATH).getChildFile ("Contents/x86_64-linux").findChildFiles (juce::File::findFiles, false, "*.so");
    ASSERT_EQ (vst3Modules.size(), 1);
    EXPECT_EQ (exportedNames (vst3Modules[0]), "GetPluginFactory ModuleEntry ModuleExit");
    EXPECT_EQ (exportedNames (juce::File (LUMORA_VST2_PATH)), "VSTPluginMain main");
}
