// Every input a fuzzer ever found crashing, hanging or overflowing is kept under fuzz/regressions,
// one folder per fuzz target, and runs here through the same entry point.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/SynthEngine.h"
#include "engine/TuningTable.h"
#include "processor/KivCore.h"
#include "state/ProgramDocument.h"
#include "state/TuningFileImport.h"
#include "support/TemporaryHome.h"

#include "ProgramStateFixture.h"

namespace
{
// Lists the stored inputs for one fuzz target, sorted so that failures are reported in the same
// order on each run. The root folder comes from a macro the build supplies.
juce::Array<juce::File> inputsFor (const char* target)
{
    const auto folder = juce::File (LUMORA_FUZZ_REGRESSIONS).getChildFile (target);
    auto files = folder.findChildFiles (juce::File::findFiles, false);
    files.sort();
    return files;
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

juce::MemoryBlock stateOf (KivCore& core)
{
    juce::MemoryBlock block;
    core.getStateInformation (block);
    return block;
}
} // namespace

TEST (FuzzRegressionInputs, HostStatesAreTakenOrRefusedWithTheProgramUnchanged)
{
    TemporaryHome temp;
    KivCore core;
    const auto inputs = inputsFor ("host-state");
    // An empty list would let every loop pass without checking anything, so a missing or moved
    // folder fails here instead.
    ASSERT_FALSE (inputs.isEmpty());

    for (const auto& file : inputs)
    {
        SCOPED_TRACE (file.getFileName());
        // Sets a known name first, so a refused state can be compared byte for byte with this
        // snapshot.
        core.getParams().programName.set ("Before");
        const auto before = stateOf (core);
        const auto input = bytesOf (file);
        core.setStateInformation (input.getData(), (int) input.getSize());

        // An accepted state must also parse on its own through ProgramDocument and leave no load
        // error. A refused one must leave the saved state identical and report a message
        // containing "not restored".
        if (core.lastStateRestoreSucceeded())
        {
            EXPECT_TRUE (core.getLastLoadError().isEmpty());
            EXPECT_TRUE (ProgramDocument::parseHostState (input.getData(), input.getSize()).ok());
        }
        else
        {
            EXPECT_EQ (stateOf (core), before) << "a refused state changes nothing";
            EXPECT_TRUE (core.getLastLoadError().contains ("not restored")) << core.getLastLoadError();
        }

        // Whichever way the restore went, the engine's tuning table must hold no NaN or infinite
        // pitch.
        for (const float pitch : core.getSynthEngine().getEngineState().tuningTable.pitches)
            EXPECT_TRUE (std::isfinite (pitch));
    }
}

TEST (FuzzRegressionInputs, ProgramDocumentsReadIntoFiniteValues)
{
    const auto inputs = inputsFor ("program-document");
    ASSERT_FALSE (inputs.isEmpty());

    for (const auto& file : inputs)
    {
        SCOPED_TRACE (file.getFileName());
        const auto input = bytesOf (file);
        const auto reading = ProgramDocument::parseProgram (input.getData(), input.getSize());
        // Exactly one of success and a non-empty error must hold, so a failure without a reason
        // fails this check, and so does a success that carries one.
        EXPECT_NE (reading.ok(), reading.error.isNotEmpty());
        if (! reading.ok())
            continue;

        ProgramStateParts parts;
        parts.read (reading.document.get());
        for (auto* parameter : parts.params.owner.getParameters())
            EXPECT_TRUE (std::isfinite (parameter->getValue()));
        // Round trip: whatever was read must, once written back, parse again.
        const auto written = parts.write().toString();
        EXPECT_TRUE (ProgramDocument::parseProgram (written).ok()) << "what is written is read back";
    }
}

TEST (FuzzRegressionInputs, TuningFilesGiveFinitePitches)
{
    const auto inputs = inputsFor ("tun");
    ASSERT_FALSE (inputs.isEmpty());

    for (const auto& file : inputs)
    {
        SCOPED_TRACE (file.getFileName());
        // Starts from a table built without a file and loads the raw bytes into it; every pitch
        // must end up finite and between zero and TuningFileImport::highestPitch.
        TuningTable table{ juce::File() };
        const auto input = bytesOf (file);
        TuningFileImport::loadTunData (table, input.getData(), input.getSize(), file.getFileName());
        for (const float pitch : table.pitches)
            EXPECT_TRUE (std::isfinite (pitch) && pitch >= 0.0f && pitch <= TuningFileImport::highestPitch);
    }
}
