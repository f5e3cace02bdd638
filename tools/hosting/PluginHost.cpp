/*
 * Loads a plug-in file and drives it offline or at real-time pace, rendering a MIDI sequence block
 * by block against a fixed-tempo play head. It reads MIDI files into a sequence, keeping same-tick
 * events in file order, and writes the output as a WAV file. It also saves and restores the
 * plug-in's state, and unwraps VST3 and VST2 states to reach the program document inside.
 * Delivering or restoring a program is checked by reading the state back and comparing program
 * names. Parameter helpers tell the plug-in's own parameters apart from those the format wrapper
 * adds, and look up VST3 parameters by their string IDs.
 */
#include "hosting/PluginHost.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <exception>
#include <thread>
#include <vector>

#include <sys/utsname.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include "state/DocumentValues.h"
#include "state/DocumentWriter.h"
#include "state/ProgramDocument.h"
#include "state/SafeFileWriter.h"

namespace PluginHost
{
namespace
{
// Reports a steady tempo in 4/4, with the position derived from the sample count that render()
// sets before each processing call.
class FixedPlayHead : public juce::AudioPlayHead
{
public:
    FixedPlayHead (double tempoToUse, bool playingToUse, double rate)
        : tempo (tempoToUse), playing (playingToUse), sampleRate (rate) {}

    void setPosition (juce::int64 sample) { samplePosition = sample; }

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        const double seconds = (double) samplePosition / sampleRate;
        info.setBpm (tempo);
        info.setTimeSignature (TimeSignature{ 4, 4 });
        info.setTimeInSamples (samplePosition);
        info.setTimeInSeconds (seconds);
        // At 120 bpm and 48000 Hz, sample 72000 is 1.5 s, which is quarter note 3. The last bar
        // start is floor(3/4)·4 = 0. At sample 96000 both values are 4.
        info.setPpqPosition (seconds * tempo / 60.0);
        info.setPpqPositionOfLastBarStart (std::floor (seconds * tempo / 60.0 / 4.0) * 4.0);
        info.setIsPlaying (playing);
        return info;
    }

private:
    double tempo;
    bool playing;
    double sampleRate;
    juce::int64 samplePosition = 0;
};

juce::AudioPluginFormatManager& formats()
{
    // One manager is shared by every load, and the default formats are added only on the first
    // call.
    static juce::AudioPluginFormatManager manager;
    if (manager.getNumFormats() == 0)
        manager.addDefaultFormats();
    return manager;
}
} // namespace

// Tries each format that claims the file and instantiates the first plug-in type it lists. Any
// error from the format is kept, and the explanatory message is built only when no format produced
// one.
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::File& file, double sampleRate, int blockSize, juce::String& error)
{
    for (auto* format : formats().getFormats())
    {
        if (! format->fileMightContainThisPluginType (file.getFullPathName()))
            continue;

        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, file.getFullPathName());
        if (found.isEmpty())
            continue;

        if (auto instance = formats().createPluginInstance (*found[0], sampleRate, blockSize, error))
            return instance;
    }

    if (error.isEmpty())
    {
        error = "No plug-in found in " + file.getFullPathName();
        // JUCE looks for a bundle's module under the bundle's own name only.
        if (file.isDirectory() && file.hasFileExtension ("vst3"))
        {
            // When uname fails, the module path falls back to the x86_64 folder name.
            struct utsname machine {};
            const auto module = file.getChildFile ("Contents")
                                    .getChildFile (juce::String (uname (&machine) == 0 ? machine.machine : "x86_64") + "-linux")
                                    .getChildFile (file.getFileNameWithoutExtension() + ".so");
            if (! module.existsAsFile())
                error << ": it has no module " << module.getFullPathName()
                      << " (a VST3 bundle's module is named after the bundle: a renamed bundle needs its module renamed alike)";
        }
    }
    return nullptr;
}

// Leaves out parameters that are not automatable and the bypass parameter, so what remains are the
// parameters the plug-in itself declares.
juce::Array<juce::AudioProcessorParameter*> ownParameters (juce::AudioPluginInstance& plugin)
{
    juce::Array<juce::AudioProcessorParameter*> own;
    for (auto* parameter : plugin.getParameters())
        if (parameter->isAutomatable() && parameter != plugin.getBypassParameter())
            own.add (parameter);
    return own;
}

juce::String parameterId (juce::AudioProcessorParameter& parameter)
{
    // A hosted parameter reports its format's own ID; anything else falls back to its index as
    // text.
    if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (&parameter))
        return hosted->getParameterID();
    return juce::String (parameter.getParameterIndex());
}

juce::String vst3ParameterId (const juce::String& stringId)
{
    // Masks the string's hash to 31 bits and gives it as decimal text. findVst3Parameter compares
    // this against each hosted parameter's ID, so a parameter is found only when the plug-in
    // numbers its VST3 parameters this way.
    return juce::String ((juce::uint32) stringId.hashCode() & 0x7fffffffu);
}

juce::AudioProcessorParameter* findVst3Parameter (juce::AudioPluginInstance& plugin, const juce::String& stringId)
{
    const auto key = vst3ParameterId (stringId);
    for (auto* parameter : ownParameters (plugin))
        if (parameterId (*parameter) == key)
            return parameter;
    return nullptr;
}

juce::String describePlugin (juce::AudioPluginInstance& plugin)
{
    const auto description = plugin.getPluginDescription();
    juce::String text;
    text << "name: " << description.name << "\n"
         << "descriptive name: " << description.descriptiveName << "\n"
         << "manufacturer: " << description.manufacturerName << "\n"
         << "version: " << description.version << "\n"
         << "format: " << description.pluginFormatName << "\n"
         << "category: " << description.category << "\n"
         << "instrument: " << (description.isInstrument ? "yes" : "no") << "\n"
         << "accepts midi: " << (plugin.acceptsMidi() ? "yes" : "no") << "\n"
         << "produces midi: " << (plugin.producesMidi() ? "yes" : "no") << "\n";

    for (const bool isInput : { true, false })
    {
        const int count = plugin.getBusCount (isInput);
        text << (isInput ? "input buses: " : "output buses: ") << count << "\n";
        for (int i = 0; i < count; ++i)
            if (auto* bus = plugin.getBus (isInput, i))
                text << "  \"" << bus->getName() << "\" " << bus->getDefaultLayout().getDescription() << " ("
                     << bus->getDefaultLayout().size() << " channels)\n";
    }

    const auto own = ownParameters (plugin);
    // The difference between all parameters and ownParameters is what the wrapper added.
    const int added = plugin.getParameters().size() - own.size();
    text << "parameters: " << own.size() << "\n";
    if (added > 0)
        text << "(the format wrapper adds " << added << " more: bypass and MIDI controller emulation)\n";
    // VST2 carries no defaults (JUCE reports 0 for every one); "-" says there is none to show.
    const bool hasDefaults = description.pluginFormatName != "VST";
    text << "index\tid\tname\tdefault\ttext at default\n";
    for (auto* parameter : own)
    {
        const float defaultValue = parameter->getDefaultValue();
        text << parameter->getParameterIndex() << "\t" << parameterId (*parameter) << "\t" << parameter->getName (128) << "\t"
             << (hasDefaults ? juce::String (defaultValue, 4) : juce::String ("-")) << "\t"
             << (hasDefaults ? parameter->getText (defaultValue, 128) : juce::String ("-")) << "\n";
    }
    return text;
}

juce::MidiMessageSequence builtInPhrase()
{
    juce::MidiMessageSequence phrase;
    // Times and lengths are in seconds, which render() converts to samples at the render rate.
    auto note = [&phrase] (int number, double start, double length, float velocity)
    {
        phrase.addEvent (juce::MidiMessage::noteOn (1, number, velocity), start);
        phrase.addEvent (juce::MidiMessage::noteOff (1, number), start + length);
    };

    // Two held chords start at 0 s and 2 s. Over the first 2 s a melody of eight 0.2 s notes runs
    // a quarter second apart, so its last note ends at 1.95 s, under the first chord.
    for (int n : { 48, 55, 60, 64 })
        note (n, 0.0, 1.8, 0.8f);
    for (int n : { 45, 52, 57, 60 })
        note (n, 2.0, 1.8, 0.8f);

    const int melody[] = { 72, 74, 76, 79, 76, 74, 72, 71 };
    for (int i = 0; i < 8; ++i)
        note (melody[i], 0.25 * i, 0.2, 0.9f);

    // Links each note-on to its note-off, so sequence users can find the matching end.
    phrase.updateMatchedPairs();
    return phrase;
}

namespace
{
// JUCE's own reader takes no larger file either.
constexpr size_t largestMidiFile = 200 * 1024 * 1024;

// The events of one track chunk in the file's own order, read as JUCE's reader reads them.
juce::MidiMessageSequence trackInFileOrder (const juce::uint8* data, int size)
{
    juce::MidiMessageSequence track;
    double tick = 0.0;
    juce::uint8 runningStatus = 0;
    while (size > 0)
    {
        // A missing or invalid delta time ends the track, keeping the events read so far.
        const auto delay = juce::MidiMessage::readVariableLengthValue (data, size);
        if (! delay.isValid())
            break;
        data += delay.bytesUsed;
        size -= delay.bytesUsed;
        tick += delay.value;
        // A delta time with no bytes after it ends the track.
        if (size <= 0)
            break;

        int used = 0;
        // A message without a status byte borrows the last channel status, the MIDI running-status
        // rule.
        const juce::MidiMessage message (data, size, used, runningStatus, tick);
        if (used <= 0)
            break;
        data += used;
        size -= used;
        track.addEvent (message); // after every event of the same tick
        // System and meta messages (status 0xF0 and up) do not replace the running status.
        if ((*message.getRawData() & 0xf0) != 0xf0)
            runningStatus = *message.getRawData();
    }
    return track;
}

// The track chunks found as JUCE's reader finds them, in a file that reader has taken. Its tracks
// cannot be used as they are: it sorts each one so that a note-off comes before a note-on of the
// same tick, and a note begun and ended on one tick then reaches the plug-in as off-then-on and
// never ends.
juce::MidiFile inFileOrder (const juce::uint8* data, size_t size, short timeFormat)
{
    juce::MidiFile file;
    // A negative time format means SMPTE timing: its high byte, negated, is the frame rate and its
    // low byte is the ticks per frame.
    if (timeFormat >= 0)
        file.setTicksPerQuarterNote (timeFormat);
    else
        file.setSmpteTimeFormat (-(timeFormat >> 8), timeFormat & 0xff);

    size_t at = 0;
    auto read32 = [&] (juce::uint32& value)
    {
        // Returns false, without moving, when fewer than four bytes remain, so every read stays
        // inside the data.
        if (size - at < 4)
            return false;
        value = juce::ByteOrder::bigEndianInt (data + at);
        at += 4;
        return true;
    };
    juce::uint32 chunk = 0, length = 0;
    if (! read32 (chunk))
        return file;
    // A RIFF file holds the header within its first few words.
    if (chunk == juce::ByteOrder::bigEndianInt ("RIFF"))
        for (int word = 0; word < 8 && chunk != juce::ByteOrder::bigEndianInt ("MThd"); ++word)
            if (! read32 (chunk))
                return file;
    if (chunk != juce::ByteOrder::bigEndianInt ("MThd") || ! read32 (length) || size - at < 6)
        return file;
    // The track count is the second 16-bit field of the header, after the format type.
    const auto tracks = (short) juce::ByteOrder::bigEndianShort (data + at + 2);
    at += 6; // type, track count and time format; a longer header's rest is read as JUCE reads it

    // Stops at the header's track count, at a short read, or at a chunk that claims more bytes
    // than remain. Chunks that are not tracks are skipped by their length.
    for (int t = 0; t < tracks && read32 (chunk) && read32 (length) && length <= size - at; ++t)
    {
        if (chunk == juce::ByteOrder::bigEndianInt ("MTrk"))
            file.addTrack (trackInFileOrder (data + at, (int) length));
        at += length;
    }
    return file;
}

// JUCE's VST3 hosting hands a plug-in its MIDI controllers, pitch bend and channel pressure as
// parameter values: one value per parameter and call, at the call's first sample. For a VST3 such
// an event inside a block starts a call of its own, so it acts on its own sample.
bool reachesVst3AsParameter (const juce::MidiMessage& message)
{
    return message.isController() || message.isPitchWheel() || message.isChannelPressure();
}

bool readMidiBytes (const void* data, size_t size, juce::MidiMessageSequence& result, juce::String& error)
{
    juce::MidiFile checked;
    juce::MemoryInputStream stream (data, size, false);
    // JUCE's reader acts as the validator and supplies the time format. Only files it accepts are
    // read again in file order.
    if (! checked.readFrom (stream, false))
    {
        error = "not a standard MIDI file";
        return false;
    }

    auto file = inFileOrder (static_cast<const juce::uint8*> (data), size, checked.getTimeFormat());
    // Uses the tempo events in the file to turn ticks into seconds, the unit render() expects.
    file.convertTimestampTicksToSeconds();
    result.clear();
    for (int t = 0; t < file.getNumTracks(); ++t)
        result.addSequence (*file.getTrack (t), 0.0); // merged by time; each tick keeps its order
    result.updateMatchedPairs();
    return true;
}
} // namespace

bool readMidiFile (const juce::File& file, juce::MidiMessageSequence& result, juce::String& error)
{
    juce::MemoryBlock bytes;
    // File size is capped at the same limit as JUCE's reader before any parsing.
    return ProgramDocument::readBytes (file, bytes, error, largestMidiFile)
        && readMidiBytes (bytes.getData(), bytes.getSize(), result, error);
}

juce::int64 samplesIn (double seconds, double sampleRate)
{
    // Rounds to the nearest sample, for example 1.5 s at 44100 Hz gives 66150.
    return std::llround (seconds * sampleRate);
}

juce::AudioBuffer<float> render (juce::AudioPluginInstance& plugin,
                                 const juce::MidiMessageSequence& midi,
                                 const RenderSettings& settings,
                                 juce::MidiMessageSequence* midiOut)
{
    const auto totalSamples = (int) samplesIn (settings.seconds, settings.sampleRate);
    // The working block has at least two channels, and more if the plug-in has more outputs. The
    // returned buffer always keeps just the first two.
    const int numChannels = juce::jmax (2, plugin.getTotalNumOutputChannels());
    juce::AudioBuffer<float> output (2, totalSamples);
    output.clear();

    FixedPlayHead playHead (settings.tempo, settings.hostPlaying, settings.sampleRate);
    plugin.setPlayHead (&playHead);
    plugin.setNonRealtime (settings.offline);
    plugin.setRateAndBufferSizeDetails (settings.sampleRate, settings.blockSize);
    plugin.prepareToPlay (settings.sampleRate, settings.blockSize);

    juce::AudioBuffer<float> block (numChannels, settings.blockSize);
    juce::MidiBuffer midiBlock;
    // Space for every event's bytes plus headroom is reserved before rendering starts.
    midiBlock.ensureSize ((size_t) midi.getNumEvents() * 4 + 256);
    juce::MidiBuffer part;
    part.ensureSize ((size_t) midi.getNumEvents() * 4 + 256);

    auto renderBlocks = [&]
    {
        int nextEvent = 0;
        // Only VST3 plug-ins get their blocks split at controller, pitch-bend and pressure events.
        const bool splitAtParameters = plugin.getPluginDescription().pluginFormatName == "VST3";
        const auto began = std::chrono::steady_clock::now();
        for (int start = 0; start < totalSamples; start += settings.blockSize)
        {
            // Live, a block is asked for when its time comes, not before.
            if (settings.realTimePace)
                std::this_thread::sleep_until (began + std::chrono::duration<double> (start / settings.sampleRate));

            const int length = juce::jmin (settings.blockSize, totalSamples - start);
            block.setSize (numChannels, length, false, false, true);
            block.clear();
            midiBlock.clear();

            while (nextEvent < midi.getNumEvents())
            {
                const auto& message = midi.getEventPointer (nextEvent)->message;
                // Event times are rounded to samples. At 48000 Hz with 512-sample blocks, 0.0105 s
                // is sample 504 in the first block, and 0.011 s is sample 528, offset 16 in the
                // second. An event timed before the block starts is placed at offset 0.
                const auto position = (juce::int64) std::llround (message.getTimeStamp() * settings.sampleRate);
                if (position >= start + length)
                    break;
                midiBlock.addEvent (message, (int) juce::jmax<juce::int64> (0, position - start));
                ++nextEvent;
            }

            for (int from = 0; from < length;)
            {
                int to = length;
                if (splitAtParameters)
                    for (const auto metadata : midiBlock)
                        if (metadata.samplePosition > from && reachesVst3AsParameter (metadata.getMessage()))
                        {
                            to = juce::jmin (to, metadata.samplePosition);
                            break;
                        }

                part.clear();
                for (const auto metadata : midiBlock)
                    if (metadata.samplePosition >= from && metadata.samplePosition < to)
                        part.addEvent (metadata.data, metadata.numBytes, metadata.samplePosition - from);

                // This buffer points into the block's own channels at offset from, so the plug-in
                // writes straight into the block and nothing is copied back.
                juce::AudioBuffer<float> partAudio (block.getArrayOfWritePointers(), numChannels, from, to - from);
                playHead.setPosition (start + from);
                plugin.processBlock (partAudio, part);

                if (midiOut != nullptr)
                    for (const auto metadata : part)
                        midiOut->addEvent (metadata.getMessage(), (double) (start + from + metadata.samplePosition) / settings.sampleRate);
                from = to;
            }

            for (int ch = 0; ch < 2; ++ch)
                output.copyFrom (ch, start, block, ch, 0, length);
        }
    };

    if (settings.realTimePace)
    {
        // The blocks on an audio thread of their own, as a DAW plays; this thread meanwhile serves
        // the messages a host's message thread serves.
        std::atomic<bool> finished { false };
        std::exception_ptr failure;
        std::thread audio ([&]
                           {
                               try
                               {
                                   renderBlocks();
                               }
                               catch (...)
                               {
                                   failure = std::current_exception();
                               }
                               finished = true;
                           });
        auto* messages = juce::MessageManager::getInstance();
        while (! finished.load())
            if (! messages->runDispatchLoopUntil (2))
                break; // told to quit: the blocks end on their own
        audio.join();
        if (failure != nullptr)
        {
            // The play head is a local object, so the plug-in's pointer to it is cleared before
            // the exception leaves this function, just as it is on the normal path.
            plugin.releaseResources();
            plugin.setPlayHead (nullptr);
            std::rethrow_exception (failure);
        }
    }
    else
        renderBlocks();

    plugin.releaseResources();
    plugin.setPlayHead (nullptr);
    return output;
}

juce::Result writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    juce::MemoryBlock bytes;
    {
        auto stream = std::make_unique<juce::MemoryOutputStream> (bytes, false);
        juce::WavAudioFormat wav;
        // Writes 24-bit samples, one channel per buffer channel.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), 24, {}, 0));
        if (writer == nullptr)
            return juce::Result::fail ("the WAV writer does not take this rate or channel count");
        // The writer owns the stream only once it exists. If creation fails, the unique_ptr still
        // deletes the stream.
        stream.release();
        if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
            return juce::Result::fail ("the WAV writer failed");
    } // the writer completes the header as it goes away

    // The bytes are complete at this point, because the writer's scope has ended.
    return SafeFileWriter::replaceFile (file, bytes);
}

juce::MemoryBlock saveState (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    return state;
}

void restoreState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& state)
{
    plugin.setStateInformation (state.getData(), (int) state.getSize());
}

namespace
{
bool isVst3 (juce::AudioPluginInstance& plugin)
{
    return plugin.getPluginDescription().pluginFormatName == "VST3";
}

bool isVst2 (juce::AudioPluginInstance& plugin)
{
    return plugin.getPluginDescription().pluginFormatName == "VST";
}


// The component state inside JUCE's VST3 state document. Read with the plug-in's own strict reader:
// the block may come from a file.
bool componentStateOf (const juce::MemoryBlock& state, juce::MemoryBlock& component, juce::String& error)
{
    auto limits = ProgramDocument::documentLimits;
    // The size limit is doubled because the inner state is base64 text inside this document.
    limits.largestBytes *= 2; // the component state is in base64
    const auto head = ProgramDocument::parseWrappedXml (state.getData(), state.getSize(), limits);
    const auto* child = head.ok() && head.document->hasTagName ("VST3PluginState") ? head.document->getChildByName ("IComponent") : nullptr;
    if (child == nullptr || ! component.fromBase64Encoding (child->getAllSubText()))
    {
        error = "not a VST3 state document with a component state";
        return false;
    }
    return true;
}

// The chunk inside a VST2 bank or program as JUCE's VST2 hosting saves it (big-endian fields).
bool chunkOf (const juce::MemoryBlock& state, juce::MemoryBlock& chunk, juce::String& error)
{
    const auto* bytes = static_cast<const char*> (state.getData());
    const auto size = state.getSize();
    auto magic = [&] (size_t at, const char* name) { return size >= at + 4 && std::memcmp (bytes + at, name, 4) == 0; };

    // Bank: 156 bytes of header before the chunk's size; program: 56 (its name in place of 128 spare bytes).
    const size_t sizeAt = magic (8, "FBCh") ? 156 : magic (8, "FPCh") ? 56 : 0;
    // Requires the outer magic, a known bank or program type at offset 8, and room for the 4-byte
    // size field. For a bank the chunk data then starts at byte 160.
    if (! magic (0, "CcnK") || sizeAt == 0 || size < sizeAt + 4)
    {
        error = "not a VST2 state holding a chunk";
        return false;
    }
    const auto chunkSize = (size_t) juce::ByteOrder::bigEndianInt (bytes + sizeAt);
    // Compared against what remains after the size field, so a size claiming more than the state
    // holds is rejected without overflow; the check above guarantees size ≥ sizeAt + 4.
    if (chunkSize > size - sizeAt - 4)
    {
        error = "the VST2 state is cut short";
        return false;
    }
    chunk.replaceAll (bytes + sizeAt + 4, chunkSize);
    return true;
}

// The plug-in takes such a document without a word and keeps the program it has.
const char* const noProgram = "the document holds no program";

// Neither format tells the host whether the plug-in took a state; its own state says so.
bool tookProgram (juce::AudioPluginInstance& plugin, const juce::XmlElement& wantedDocument, juce::String& error)
{
    // The plug-in's current state is read back, and the load counts as taken only if it now names
    // the program the document chose.
    const auto back = readProgramDocument (plugin, error);
    if (back == nullptr)
        return false;

    if (programNameOf (*back) != programNameOf (wantedDocument))
    {
        error = "the plug-in did not take the program document (its program is \"" + programNameOf (*back) + "\")";
        return false;
    }
    return true;
}
} // namespace

// Unwraps the state for its format and checks that the inner program document passes the plug-in's
// parser and holds a program. Only then is the original, still-wrapped state handed over, and the
// program name read back.
bool restoreCheckedState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& state, juce::String& error)
{
    juce::MemoryBlock block;
    bool unwrapped = false;
    if (isVst3 (plugin))
        unwrapped = componentStateOf (state, block, error);
    else if (isVst2 (plugin))
        unwrapped = chunkOf (state, block, error);
    else
        error = "cannot check the state of a " + plugin.getPluginDescription().pluginFormatName + " plug-in";
    if (! unwrapped)
        return false;

    const auto checked = ProgramDocument::parseHostState (block.getData(), block.getSize());
    if (! checked.ok())
    {
        error = "the state holds no program document the plug-in takes: " + checked.error;
        return false;
    }
    if (programOf (*checked.document) == nullptr)
    {
        error = noProgram;
        return false;
    }

    // The whole state goes to the plug-in, not the unwrapped block, so it arrives just as a host
    // would pass it.
    restoreState (plugin, state);
    return tookProgram (plugin, *checked.document, error);
}

const juce::XmlElement* programOf (const juce::XmlElement& document)
{
    // As the plug-in's reader chooses: any child of "programs", "curprogram" counted from 0, the
    // first one when that is out of range.
    const auto* programs = DocumentValues::childNamed (document, "programs");
    if (programs == nullptr || programs->getNumChildElements() == 0)
        return nullptr;
    // With three programs and curprogram 2, the third program is chosen. A value of 5, or a
    // negative one, chooses the first.
    const auto chosen = DocumentValues::integer (document, "curprogram", 0);
    return programs->getChildElement (chosen > 0 && chosen < programs->getNumChildElements() ? chosen : 0);
}

juce::String programNameOf (const juce::XmlElement& document)
{
    const auto* program = programOf (document);
    // A program without a name attribute reads as "Not Saved". A document with no program gives an
    // empty name.
    return program != nullptr ? program->getStringAttribute ("programname", "Not Saved") : juce::String();
}

bool deliverProgramDocument (juce::AudioPluginInstance& plugin, const void* document, size_t size, juce::String& error)
{
    const auto checked = ProgramDocument::parseProgram (document, size);
    if (! checked.ok())
    {
        error = "not a usable program document: " + checked.error;
        return false;
    }
    if (programOf (*checked.document) == nullptr)
    {
        error = noProgram;
        return false;
    }

    // The raw document is wrapped in the form the plug-in expects inside a host state, then packed
    // per format below.
    const auto block = ProgramDocument::wrapAsHostState (document, size);

    if (isVst3 (plugin))
    {
        // What JUCE's VST3 hosting reads back from a saved project: the component's own state,
        // base64 inside its state document.
        juce::XmlElement state ("VST3PluginState");
        state.createNewChildElement ("IComponent")->addTextElement (block.toBase64Encoding());
        const auto wrapped = DocumentWriter::hostStateOf (state);
        // The VST3 path has no success result from the plug-in, so only the read-back below can
        // tell whether it took the state.
        plugin.setStateInformation (wrapped.getData(), (int) wrapped.getSize());
    }
    else if (isVst2 (plugin))
    {
        // The false flag hands the chunk over as a bank rather than a single program.
        if (! juce::VSTPluginFormat::setChunkData (&plugin, block.getData(), (int) block.getSize(), false))
        {
            error = "the plug-in did not accept the chunk";
            return false;
        }
    }
    else
    {
        error = "cannot hand a program document to a " + plugin.getPluginDescription().pluginFormatName + " plug-in";
        return false;
    }

    return tookProgram (plugin, *checked.document, error);
}

std::unique_ptr<juce::XmlElement> readProgramDocument (juce::AudioPluginInstance& plugin, juce::String& error)
{
    juce::MemoryBlock block;

    if (isVst3 (plugin))
    {
        // The outer document is the hosting code's own; the component state inside is the plug-in's.
        if (! componentStateOf (saveState (plugin), block, error))
        {
            // Replaces the message from componentStateOf with one about the plug-in's own state.
            error = "the plug-in's VST3 state holds no component state";
            return nullptr;
        }
    }
    else if (isVst2 (plugin))
    {
        if (! juce::VSTPluginFormat::getChunkData (&plugin, block, false))
        {
            error = "the plug-in gave no chunk";
            return nullptr;
        }
    }
    else
    {
        error = "cannot read the state of a " + plugin.getPluginDescription().pluginFormatName + " plug-in";
        return nullptr;
    }

    // The same parser that checks states for restoring reads the plug-in's state here, so a
    // document read back can be compared with one about to be delivered.
    auto reading = ProgramDocument::parseHostState (block.getData(), block.getSize());
    if (! reading.ok())
    {
        error = "the plug-in's state is no program document: " + reading.error;
        return nullptr;
    }
    return std::move (reading.document);
}
} // namespace PluginHost
