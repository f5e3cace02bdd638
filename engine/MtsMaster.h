#pragma once

/** What the tuning client needs of a running tuning master: registration, presence, the master's
    frequency of a note and its scale name. Implemented by the shared-library loader and by test
    doubles. All calls may come from the audio thread and must not block or allocate. */
class MtsMaster
{
public:
    virtual ~MtsMaster() = default;

    virtual void registerClient() = 0;
    virtual void deregisterClient() = 0;
    virtual bool hasMaster() const = 0;

    /** Frequency in Hz the master assigns to a note (0..127) on a MIDI channel (-1 for none). */
    virtual double noteFrequency (int note, int channel) const = 0;

    /** The master's scale name as UTF-8; never null. */
    virtual const char* scaleName() const = 0;
};
