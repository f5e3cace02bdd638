// A small command-line plug-in host: prints what a host sees of a plug-in and renders MIDI through it.
#include <cmath>
#include <iostream>
#include <new>
#include <optional>
#include <string_view>
#include <type_traits>

#include "hosting/PluginHost.h"
#include "state/ProgramDocument.h"
#include "state/SafeFileWriter.h"
#include "state/StrictNumber.h"

namespace
{
int usage()
{
    std::cerr << "usage:\n"
                 "  lumora-host info <plugin>\n"
                 "  lumora-host render <plugin> <out.wav> [--midi file.mid] [--rate hz] [--block samples]\n"
                 "                     [--seconds s] [--tempo bpm] [--offline] [--preset file]\n"
                 "                     [--state-in file] [--state-out file]\n"
                 "  lumora-host state <plugin> <out-file>\n"
                 "<plugin> is a VST3 bundle or a VST2 .so; --preset hands a program document (a preset file) to the\n"
                 "plug-in as its format carries state (VST3 component state, VST2 chunk); --state-in takes a file\n"
                 "that `state` or --state-out wrote for the same format.\n"
                 "--rate 8000 to 768000, --block 1 to 65536, --seconds above 0 up to 3600 (an hour at 192000 Hz\n"
                 "at most), --tempo 1 to 1000.\n";
    return 2;
}

juce::File argumentFile (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}
juce::MidiMessageSequence phraseOrFile (const juce::String& midiPath, bool& ok)
{
    juce::MidiMessageSequence midi = PluginHost::builtInPhrase();
    ok = midiPath.isEmpty() || PluginHost::readMidiFile (argumentFile (midiPath), midi);
    if (! ok)
        std::cerr << "cannot read MIDI file: " << midiPath << "\n";
    return midi;
}

bool writeRendered (const juce::File& out, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    const auto written = PluginHost::writeWav (out, audio, sampleRate);
    if (written.failed())
    {
        std::cerr << "cannot write " << out.getFullPathName() << ": " << written.getErrorMessage() << "\n";
        return false;
    }
    std::cout << "wrote " << out.getFullPathName() << ": " << audio.getNumSamples() << " samples, peak "
              << juce::Decibels::gainToDecibels (audio.getMagnitude (0, audio.getNumSamples()), -120.0f) << " dBFS\n";
    return true;
}

bool writeState (const juce::File& out, const juce::MemoryBlock& state)
{
    const auto written = SafeFileWriter::replaceFile (out, state);
    if (written.failed())
        std::cerr << "cannot write " << out.getFullPathName() << ": " << written.getErrorMessage() << "\n";
    return written.wasOk();
}

// An hour at 192 kHz: it also keeps the 24-bit stereo WAV under the format's 4 GiB.
constexpr double longestRender = 3600.0 * 192000.0;

struct CommandLine
{
    juce::String command, plugin, out;
    PluginHost::RenderSettings settings;
    juce::String midiPath, presetPath, stateIn, stateOut;
    juce::String error; // a usage error when not empty
};

// A number option read whole (nothing before or after it), finite and within [lowest, highest].
template <typename Number>
bool readNumber (const juce::String& option, const juce::String& text, Number lowest, Number highest, bool lowestIncluded,
                 const char* unit, Number& result, juce::String& error)
{
    const auto utf8 = std::string_view (text.toRawUTF8(), text.getNumBytesAsUTF8());
    std::optional<Number> value;
    if constexpr (std::is_same_v<Number, int>)
        value = StrictNumber::wholeInt (utf8);
    else
        value = StrictNumber::wholeDouble (utf8);

    if (value && (lowestIncluded ? *value >= lowest : *value > lowest) && *value <= highest)
    {
        result = *value;
        return true;
    }
    error << option << ": \"" << text << "\" is not " << (std::is_same_v<Number, int> ? "a whole number" : "a number")
          << (lowestIncluded ? " from " : " above ") << juce::String (lowest) << (lowestIncluded ? " to " : " up to ")
          << juce::String (highest) << " (" << unit << ")";
    return false;
}

CommandLine parse (const juce::StringArray& args)
{
    CommandLine line;
    auto& error = line.error;
    line.command = args[0];
    const int positionals = line.command == "info" ? 1 : (line.command == "render" || line.command == "state") ? 2 : 0;
    if (positionals == 0)
    {
        error << "unknown command \"" << line.command << "\"";
        return line;
    }
    if (args.size() < 1 + positionals)
    {
        error << line.command << " needs " << (positionals == 1 ? "<plugin>" : "<plugin> and an output file");
        return line;
    }
    for (int i = 1; i <= positionals; ++i)
        if (args[i].startsWith ("--"))
        {
            error << line.command << " needs " << (positionals == 1 ? "<plugin>" : "<plugin> and an output file")
                  << " before its options, not \"" << args[i] << "\"";
            return line;
        }
    line.plugin = args[1];
    line.out = args[2];

    auto& settings = line.settings;
    for (int i = 1 + positionals; i < args.size(); ++i)
    {
        const auto& option = args[i];
        const bool renderOnly = option != "--rate" && option != "--block";
        static const juce::StringArray known{ "--midi", "--rate", "--block", "--seconds", "--tempo", "--offline",
                                              "--preset", "--state-in", "--state-out" };
        if (! known.contains (option))
        {
            error << (option.startsWith ("-") ? "unknown option \"" : "unexpected argument \"") << option << "\"";
            return line;
        }
        if (renderOnly && line.command != "render")
        {
            error << option << " applies to render only";
            return line;
        }
        if (option == "--offline")
        {
            settings.offline = true;
            continue;
        }
        if (i + 1 >= args.size() || args[i + 1].isEmpty())
        {
            error << option << " needs a value";
            return line;
        }
        const auto value = args[++i];

        const bool read = option == "--rate"      ? readNumber (option, value, 8000.0, 768000.0, true, "Hz", settings.sampleRate, error)
                        : option == "--block"   ? readNumber (option, value, 1, 65536, true, "samples", settings.blockSize, error)
                        : option == "--seconds" ? readNumber (option, value, 0.0, 3600.0, false, "seconds", settings.seconds, error)
                        : option == "--tempo"   ? readNumber (option, value, 1.0, 1000.0, true, "bpm", settings.tempo, error)
                                                : true;
        if (! read)
            return line;

        if (option == "--midi")
            line.midiPath = value;
        else if (option == "--preset")
            line.presetPath = value;
        else if (option == "--state-in")
            line.stateIn = value;
        else if (option == "--state-out")
            line.stateOut = value;
    }

    if (line.command == "render" && std::ceil (settings.seconds * settings.sampleRate) > longestRender)
        error << "--seconds " << juce::String (settings.seconds) << " at --rate " << juce::String (settings.sampleRate)
              << " is " << juce::String ((juce::int64) std::ceil (settings.seconds * settings.sampleRate)) << " samples, more than "
              << juce::String ((juce::int64) longestRender) << " (an hour at 192000 Hz)";
    return line;
}

} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args.isEmpty())
        return usage();

    const auto line = parse (args);
    if (line.error.isNotEmpty())
    {
        std::cerr << line.error << "\n";
        return usage();
    }
    const auto& settings = line.settings;

    juce::String error;
    auto plugin = PluginHost::loadPlugin (argumentFile (line.plugin), settings.sampleRate, settings.blockSize, error);
    if (plugin == nullptr)
    {
        std::cerr << "cannot load plug-in: " << error << "\n";
        return 1;
    }

    if (line.command == "info")
    {
        std::cout << PluginHost::describePlugin (*plugin);
        return 0;
    }

    if (line.command == "state")
        return writeState (argumentFile (line.out), PluginHost::saveState (*plugin)) ? 0 : 1;

    if (line.presetPath.isNotEmpty())
    {
        juce::MemoryBlock document;
        if (! ProgramDocument::readBytes (argumentFile (line.presetPath), document, error)
            || ! PluginHost::deliverProgramDocument (*plugin, document.getData(), document.getSize(), error))
        {
            std::cerr << "cannot load preset " << line.presetPath << ": " << error << "\n";
            return 1;
        }
        if (const auto back = PluginHost::readProgramDocument (*plugin, error))
            std::cout << "program: " << PluginHost::programNameOf (*back) << "\n";
    }

    if (line.stateIn.isNotEmpty())
    {
        // A state file is JUCE's VST3 state document or a VST2 bank around the program document, so
        // it may be larger than a document.
        juce::MemoryBlock state;
        if (! ProgramDocument::readBytes (argumentFile (line.stateIn), state, error, 2 * ProgramDocument::largestBytes)
            || ! PluginHost::restoreCheckedState (*plugin, state, error))
        {
            std::cerr << "cannot restore --state-in " << line.stateIn << ": " << error << "\n";
            return 1;
        }
    }

    bool ok = false;
    const auto midi = phraseOrFile (line.midiPath, ok);
    if (! ok)
        return 1;

    try
    {
        if (! writeRendered (argumentFile (line.out), PluginHost::render (*plugin, midi, settings), settings.sampleRate))
            return 1;
    }
    catch (const std::bad_alloc&)
    {
        std::cerr << "not enough memory to render " << juce::String ((juce::int64) std::ceil (settings.seconds * settings.sampleRate))
                  << " samples\n";
        return 1;
    }

    if (line.stateOut.isNotEmpty() && ! writeState (argumentFile (line.stateOut), PluginHost::saveState (*plugin)))
        return 1;
    return 0;
}
