#pragma once

#include <juce_core/juce_core.h>

/** Shows a folder in the desktop's file manager. The path goes to the opener as one argument of
    its own, never through a shell, so spaces, quotes or "$" in it are just characters. */
class FolderOpener
{
public:
    explicit FolderOpener (juce::String openerProgram = "xdg-open");
    ~FolderOpener();

    /** The command that opens the folder: the program, then the folder's full path. */
    juce::StringArray commandFor (const juce::File& folder) const;

    /** False when the folder is missing or the opener could not be started. Leaves no child process
        behind: the opener runs on its own, and nothing waits for it. The opener holds none of the
        host's descriptors: its standard input, output and error lead to /dev/null, and nothing else
        is open. */
    bool open (const juce::File& folder);

private:
    const juce::String program;
};
