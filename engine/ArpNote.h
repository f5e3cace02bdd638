#pragma once

/** One held key, or one step of the arpeggio. */
struct ArpNote
{
    int keyNote = 0;       // the key that was pressed, 0..127
    int note = 0;          // the note to play: the key plus the octave offset of its copy
    int channel = 1;       // 1..16
    float velocity = 0.0f; // 0..1
};
