#pragma once

#include <juce_core/juce_core.h>

/** The built test host run as its own process, as a user runs it. */
struct HostRun
{
    int exitCode = -1;
    juce::String output; // stdout and stderr together

    static HostRun of (const juce::StringArray& arguments)
    {
        juce::StringArray command{ LUMORA_HOST_PATH };
        command.addArray (arguments);
        juce::ChildProcess process;
        HostRun run;
        if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return run;
        run.output = process.readAllProcessOutput();
        process.waitForProcessToFinish (120000);
        run.exitCode = (int) process.getExitCode();
        return run;
    }
};
