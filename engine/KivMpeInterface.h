#pragma once

/** The engine's note entry: the audio callback and the MPE front end start and stop notes here. */
class KivMpeInterface
{
public:
    virtual ~KivMpeInterface() = default;

    /** channel 1..16, note 0..127, velocity 0..1. */
    virtual void noteOn (int channel, int note, float velocity) = 0;
    virtual void noteOff (int note) = 0;

    /** Audio thread: ends every note, whatever holds it (sustain, a held arpeggio). By default a
        note-off for each note number. */
    virtual void releaseAllNotes()
    {
        for (int note = 0; note < 128; ++note)
            noteOff (note);
    }

    virtual bool isMonoMode() = 0;
};
