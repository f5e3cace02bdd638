#pragma once

#include <juce_core/juce_core.h>

/** An exclusive lock on a folder against other processes and other threads: flock() on the folder
    itself, as every build of the plug-in takes it. A lock that another holder keeps is waited for
    without polling (the wait wakes when an open descriptor of the folder is closed, which is how
    a holder gives its lock up) and only for a bounded time, so the message thread never waits
    without end. Never on the audio thread. */
class FolderLock
{
public:
    static constexpr int defaultWaitMs = 5000;

    /** After a wait that ran out, later waits for the same folder are short until the lock is had
        again: a holder that has stopped responding holds up one save, not every one. */
    static constexpr int waitAfterTimeoutMs = 250;

    explicit FolderLock (const juce::File& folder, int waitMs = defaultWaitMs);
    ~FolderLock();

    bool isHeld() const noexcept { return fd >= 0; }

    /** Why the lock is not held, as words that follow the folder's name: "cannot be opened to lock
        it (Too many open files)", "has been locked by another program for over 5 s". */
    const juce::String& getFailure() const noexcept { return failure; }

private:
    int fd = -1;
    juce::String failure;

    FolderLock (const FolderLock&) = delete;
    FolderLock& operator= (const FolderLock&) = delete;
};
