#pragma once

#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>

/** Loading and driving a built plug-in through the real format layer (VST3 bundle or VST2 .so), for
    the command-line host, the tests and the benchmarks. Call from the message thread. */
namespace PluginHost
{
struct RenderSettings
{
    double sampleRate = 48000.0;
    int blockSize = 512;
    double seconds = 4.0;
    double tempo = 120.0;
    bool hostPlaying = true;
    bool offline = false;
    /** Played at the pace of real time on an audio thread of its own while the calling thread, the
        message thread, dispatches messages: what a plug-in's message thread does by the clock (a
        timer applying queued changes) then lands when it would in a DAW playing live. Otherwise the
        blocks are rendered as fast as they can be, on the calling thread. */
    bool realTimePace = false;
};

/** Loads the first plug-in in a file; null with a message when that fails (for a VST3 bundle whose
    module is missing, the module it looked for). */
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::File& file, double sampleRate, int blockSize, juce::String& error);

/** The plug-in's own parameters: what the format wrapper adds (bypass, the VST3 MIDI controller
    emulation, which is neither automatable nor the plug-in's) left out. */
juce::Array<juce::AudioProcessorParameter*> ownParameters (juce::AudioPluginInstance& plugin);

/** The ID a host keys a parameter on (for VST3 the numeric parameter ID, as text). */
juce::String parameterId (juce::AudioProcessorParameter& parameter);

/** The ID a VST3 host sees for a parameter with the given string ID: the ID's hash. */
juce::String vst3ParameterId (const juce::String& stringId);

/** The plug-in's own VST3 parameter with the given string ID; null when there is none. */
juce::AudioProcessorParameter* findVst3Parameter (juce::AudioPluginInstance& plugin, const juce::String& stringId);

/** Identity, buses and every parameter (index, ID, name, default, value text), as text. */
juce::String describePlugin (juce::AudioPluginInstance& plugin);

/** A short built-in phrase (times in seconds): a chord, a bass line and a little melody. */
juce::MidiMessageSequence builtInPhrase();

/** Reads a standard MIDI file, all tracks merged, times in seconds, events of one tick in the order
    the file has them; false with a reason when it cannot. */
bool readMidiFile (const juce::File& file, juce::MidiMessageSequence& result, juce::String& error);

/** The samples a length in seconds takes at a rate: the nearest whole number (2.2 s at 48000 Hz is
    105600, though the product in floating point lies a hair above it). */
juce::int64 samplesIn (double seconds, double sampleRate);

/** Renders samplesIn (seconds, rate) samples of the plug-in's stereo output for the given MIDI (times
    in seconds), block by block, with a play head at the given tempo. MIDI the plug-in sends back is
    appended to midiOut when given. */
juce::AudioBuffer<float> render (juce::AudioPluginInstance& plugin,
                                 const juce::MidiMessageSequence& midi,
                                 const RenderSettings& settings,
                                 juce::MidiMessageSequence* midiOut = nullptr);

/** Writes a 24-bit WAV whole or not at all; the writer's reason when it cannot. */
juce::Result writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate);

juce::MemoryBlock saveState (juce::AudioPluginInstance& plugin);
void restoreState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& state);

/** Restores a state block from outside (as saveState gives it) only when it is one the plug-in takes:
    its format's wrapping (JUCE's VST3 state document with a component state, or a VST2 bank or
    program holding a chunk) around a program document the plug-in's own strict reader accepts.
    After the restore the plug-in's state is read back: false with a reason, when the block is
    refused or the plug-in did not take it. */
bool restoreCheckedState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& state, juce::String& error);

/** Hands a program document (a preset file's bytes) to the plug-in the way its format really
    carries state: for a VST3 as the component state inside JUCE's VST3 state document, for a VST2
    as its chunk. The document is checked first with the plug-in's own strict reader, and the
    plug-in's state is read back afterwards: false with a reason when the document is refused, the
    format cannot carry it, or the plug-in did not take it. */
bool deliverProgramDocument (juce::AudioPluginInstance& plugin, const void* document, size_t size, juce::String& error);

/** The plug-in's own program document, taken out of its format's state (VST3 component state,
    VST2 chunk); null with a reason when there is none. */
std::unique_ptr<juce::XmlElement> readProgramDocument (juce::AudioPluginInstance& plugin, juce::String& error);

/** The program a host restore takes from the document, chosen as the plug-in chooses it; null when
    the document has none (the plug-in then keeps the program it has). */
const juce::XmlElement* programOf (const juce::XmlElement& document);

/** The name a host restore gives the document's program ("Not Saved" when it has none; empty when
    the document holds no program). */
juce::String programNameOf (const juce::XmlElement& document);
} // namespace PluginHost
