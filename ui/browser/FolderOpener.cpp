#include "ui/browser/FolderOpener.h"

FolderOpener::FolderOpener (juce::String openerProgram) : program (std::move (openerProgram)) {}

FolderOpener::~FolderOpener() = default;

juce::StringArray FolderOpener::commandFor (const juce::File& folder) const
{
    return { program, folder.getFullPathName() };
}

bool FolderOpener::open (const juce::File& folder)
{
    if (! folder.isDirectory())
        return false;

    // Asking the previous opener whether it runs also reaps it once it has finished.
    if (process != nullptr)
        process->isRunning();

    auto next = std::make_unique<juce::ChildProcess>();
    if (! next->start (commandFor (folder), 0))
        return false;

    process = std::move (next);
    return true;
}
