#pragma once

#include <atomic>
#include <memory>

#include <juce_core/juce_core.h>

#include "engine/MtsMaster.h"

/** The processor instance's link to a microtuning master program. It loads the master library
    from a path when one is present (the library exports the C functions named in MtsClient.cpp)
    and otherwise answers "no master": retuning 0 and an empty scale name. Tests attach an
    in-process master instead. */
class MtsClient
{
public:
    /** Loads the master library from libraryPath if that file exists, and registers. */
    explicit MtsClient (const juce::File& libraryPath = defaultLibraryPath());
    ~MtsClient();

    static juce::File defaultLibraryPath();

    /** Replaces the master (nullptr: none). The previous master is deregistered; the caller keeps
        the new one alive until it is replaced or the client is destroyed. Not for the audio thread. */
    void attachMaster (MtsMaster* newMaster);

    bool hasMaster() const noexcept;

    /** Semitones between the master's frequency of the note and equal temperament (A4 = 440 Hz).
        0 without a master, for notes outside 0..127 and for non-finite answers; limited to ±128. */
    float retuningSemitones (int note, int channel = -1) const noexcept;

    /** The master's scale name, empty without a master. Allocates: not for the audio thread. */
    juce::String scaleName() const;

private:
    class LibraryMaster;

    std::unique_ptr<LibraryMaster> library;
    std::atomic<MtsMaster*> master{ nullptr };

    JUCE_DECLARE_NON_COPYABLE (MtsClient)
};
