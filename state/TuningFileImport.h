#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class TuningTable;
class KivPropertiesBase;

/** AnaMark tuning files (".tun") into the engine's note table. */
namespace TuningFileImport
{
/** Highest pitch a file may give a note, in semitones: far above hearing (about 84 kHz) yet low
    enough that no oscillator is asked for an absurd or infinite frequency. */
constexpr float highestPitch = 160.0f;

/** Reads the "[Exact Tuning]" section, else the "[Tuning]" section, into the table: every note
    starts equal-tempered, then each "note N=cents" line with 0 <= N <= 127 and a finite cent value
    from 0 to highestPitch semitones sets that note. Clears the table's lock and names it. */
void loadTunFile (TuningTable& table, const juce::String& text, const juce::String& name);

/** A tuning file's bytes as text: strict UTF-8 when they are that, else Latin-1 (what many tuning
    files are written in), so names and comments survive either way. */
juce::String decodeText (const void* data, size_t size);

/** loadTunFile over a file's bytes. */
void loadTunData (TuningTable& table, const void* data, size_t size, const juce::String& name);

/** The tuning-file dialog's completion: imports the file or stream the URL leads to. A local file
    is named after its file name and remembered under "tuningDirectory"; anything else is named
    after the last part of its address. Returns false, changing nothing, when nothing could be
    opened (a cancelled dialog gives an empty URL). */
bool importTuning (const juce::URL& url, TuningTable& table, KivPropertiesBase& settings);

/** Where the tuning-file dialog opens: the file imported last when it still exists, else the
    presets folder. */
juce::File dialogStartLocation (KivPropertiesBase& settings);

/** The same for the dialog itself: its first result, or nothing. */
bool importTuning (const juce::FileChooser& chooser, TuningTable& table, KivPropertiesBase& settings);
} // namespace TuningFileImport
