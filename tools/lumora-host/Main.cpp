// A small command-line plug-in host: prints what a host sees of a plug-in and renders MIDI through it.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "hosting/PluginHost.h"
#include "state/ProgramDocument.h"
#include "state/SafeFileWriter.h"
#include "state/StrictNumber.h"

namespace
{
const char* const usageText =
    "usage:\n"
    "  lumora-host info <plugin> [--rate hz] [--block samples]\n"
    "  lumora-host render <plugin> <out.wav> [--midi file.mid] [--rate hz] [--block samples]\n"
    "                     [--seconds s] [--tempo bpm] [--offline] [--preset file]\n"
    "                     [--state-in file] [--state-out file]\n"
    "  lumora-host state <plugin> <out-file> [--rate hz] [--block samples]\n"
    "  lumora-host --help\n"
    "<plugin> is a VST3 bundle or a VST2 .so; --preset hands a program document (a preset file) to the\n"
    "plug-in as its format carries state (VST3 component state, VST2 chunk); --state-in takes a file\n"
    "that `state` or --state-out wrote for the same format, and does not go with --preset.\n"
    "render plays at the pace of real time, as a DAW playing live; --offline renders as fast as it can,\n"
    "as a DAW's export does, and the same input always gives the same file.\n"
    "--rate 8000 to 768000 and --block 1 to 65536 (whole numbers), --seconds above 0 up to 3600 (the\n"
    "nearest whole number of samples: one at least, an hour at 192000 Hz at most), --tempo 1 to 1000;\n"
    "by default 48000 Hz, 512, 4 s and 120 bpm.\n";

// Prints the usage text on standard error and gives exit code 2, which every usage error returns;
// runtime failures in run return 1 instead.
int usage()
{
    std::cerr << usageText;
    return 2;
}

// JUCE's hosting code logs what it does (a VST2 load, for one) where nothing else is set up to
// take it: on standard error, which is the host's own messages' place.
struct SilentLogger : juce::Logger
{
    // Drops every message, so JUCE's logging never mixes with the host's own output on standard
    // error.
    void logMessage (const juce::String&) override {}
};

juce::File argumentFile (const juce::String& path)
{
    // Each path argument is taken relative to the current working directory, so the same command
    // line behaves the same from wherever it is run.
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}
juce::MidiMessageSequence phraseOrFile (const juce::String& midiPath, bool& ok)
{
    // Starts from the built-in phrase so an empty --midi path needs no reading; a given path has
    // readMidiFile replace the sequence.
    juce::MidiMessageSequence midi = PluginHost::builtInPhrase();
    juce::String error;
    // ok is true for no path; otherwise it is readMidiFile's result, and on false the caller stops
    // before rendering.
    ok = midiPath.isEmpty() || PluginHost::readMidiFile (argumentFile (midiPath), midi, error);
    if (! ok)
        std::cerr << "cannot read MIDI file " << midiPath << ": " << error << "\n";
    return midi;
}

bool writeRendered (const juce::File& out, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    // writeWav writes the file whole or not at all, so nothing below runs for a half-written file.
    const auto written = PluginHost::writeWav (out, audio, sampleRate);
    if (written.failed())
    {
        std::cerr << "cannot write " << out.getFullPathName() << ": " << written.getErrorMessage() << "\n";
        return false;
    }
    // The WAV holds nothing beyond full scale and no NaN or infinity: such samples are cut, and
    // the listener should know.
    float largest = 0.0f;
    juce::int64 clipped = 0, notFinite = 0;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            // The absolute value lets one test cover both polarities: -1.5 and 1.5 both count as
            // clipped.
            const auto sample = std::abs (audio.getSample (ch, i));
            if (! std::isfinite (sample))
                ++notFinite;
            else
            {
                largest = std::max (largest, sample);
                // Exactly 1.0 is full scale and is not counted; only samples strictly above it
                // are.
                clipped += sample <= 1.0f ? 0 : 1;
            }
        }
    // The true figure however faint: under a floor, silence and a fainter sound would read as a quiet one.
    const auto peak = 20.0f * std::log10 (largest);
    std::cout << "wrote " << out.getFullPathName() << ": " << audio.getNumSamples() << " samples, ";
    // Three outcomes: some nonzero finite sample, all samples exactly 0, or finite samples all 0
    // alongside NaN or infinity.
    if (largest > 0.0f)
        std::cout << "peak " << peak << " dBFS\n";
    else if (notFinite == 0)
        std::cout << "silent (every sample is 0)\n";
    else
        std::cout << "every finite sample is 0\n";

    // Counted in 64 bits because samples times channels can pass the int range for long renders.
    const auto all = (juce::int64) audio.getNumSamples() * audio.getNumChannels();
    if (clipped > 0)
        std::cerr << "clipped: " << clipped << " of " << all
                  << " samples (all channels) lie beyond full scale, peak +" << peak << " dBFS; the WAV holds them at full scale\n";
    if (notFinite > 0)
        std::cerr << "not finite: " << notFinite << " of " << all << " samples (all channels) are NaN or infinite\n";
    return true;
}

bool writeState (const juce::File& out, const juce::MemoryBlock& state)
{
    // replaceFile gives a Result; its message is printed when it fails, and its success is
    // returned to the caller.
    const auto written = SafeFileWriter::replaceFile (out, state);
    if (written.failed())
        std::cerr << "cannot write " << out.getFullPathName() << ": " << written.getErrorMessage() << "\n";
    else
        std::cout << "wrote " << out.getFullPathName() << ": the plug-in's state, " << (juce::int64) state.getSize() << " bytes\n";
    return written.wasOk();
}

// A preset's name given for its path is the likely mistake.
juce::String noSuchPreset()
{
    // Where the plug-in unpacks its factory bank unless a presets folder of its own is set up.
    const auto unpacked = juce::File ("~/Halcyra/Kiv-Lumora/presets").getFullPathName();
    // Returned in place of the file-system error when a --preset path does not exist, which points
    // the user at preset files rather than preset names.
    return "no such file\n--preset takes a preset file's path, not a preset's name: the factory presets are in "
           "resources/factory/ in the source tree, and the plug-in unpacks them into "
           + unpacked + "/ (its presets folder by default)";
}

// Where a path leads once every link on it is followed, a link that leads nowhere included: for a
// file that is there, the file itself (so a second hard link is the same file too); for a name not
// there yet, the resolved path it would be made at.
struct Destination
{
    // Set only when stat succeeds on the final target; device and inode are meaningful only then.
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    bool isFolder = false;
    juce::String path;

    // When both ends exist, device and inode decide, so two hard links or two differently spelled
    // paths to one file match; otherwise the resolved path strings are compared.
    bool isSameAs (const Destination& other) const
    {
        return exists && other.exists ? device == other.device && inode == other.inode : path == other.path;
    }
    // The trailing slash keeps a prefix from matching a sibling: folder /a/b holds /a/b/c.wav but
    // not /a/bc.wav.
    bool holds (const Destination& other) const { return isFolder && other.path.startsWith (path + "/"); }
};

// depth counts recursive calls on parent folders and hop counts links followed on this path; both
// bounds stop link loops from recursing forever.
Destination destinationOf (const juce::File& file, int depth = 0)
{
    Destination where;
    auto path = file.getFullPathName();
    for (int hop = 0; hop < 40 && depth < 256; ++hop)
    {
        struct stat info {};
        // stat follows links, so success means the path leads to something that exists, and
        // realpath then gives its fully resolved path.
        if (::stat (path.toRawUTF8(), &info) == 0)
        {
            where.exists = true;
            where.device = info.st_dev;
            where.inode = info.st_ino;
            where.isFolder = S_ISDIR (info.st_mode);
            std::unique_ptr<char, decltype (&std::free)> real (::realpath (path.toRawUTF8(), nullptr), &std::free);
            where.path = real != nullptr ? juce::String::fromUTF8 (real.get()) : path;
            return where;
        }
        char target[4096];
        // A result filling the whole buffer may be cut short, so it is treated like a non-link and
        // the loop stops.
        const auto length = ::readlink (path.toRawUTF8(), target, sizeof (target));
        if (length <= 0 || length == (ssize_t) sizeof (target))
            break; // no link: a name not there yet
        // A link's target is resolved against the link's own folder, itself resolved first, so
        // relative targets land where the system would put them.
        const auto folder = destinationOf (juce::File (path).getParentDirectory(), depth + 1);
        path = juce::File (folder.path).getChildFile (juce::String::fromUTF8 (target, (int) length)).getFullPathName();
    }
    // For a name that does not exist, only the parent is resolved and the name is appended; the
    // root is its own parent, which ends the recursion.
    const juce::File named (path);
    where.path = named.getParentDirectory() == named ? path
                                                       : juce::File (destinationOf (named.getParentDirectory(), depth + 1).path)
                                                             .getChildFile (named.getFileName())
                                                             .getFullPathName();
    return where;
}

// An hour at 192 kHz: it also keeps the 24-bit stereo WAV under the format's 4 GiB.
constexpr juce::int64 longestRender = 3600 * 192000;

// The parsed command line; error holds the first usage problem found, and the other fields are
// meaningful only while it is empty.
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
    // The exact UTF-8 bytes are passed with their length, so the whole text must be the number;
    // text before or after it fails.
    const auto utf8 = std::string_view (text.toRawUTF8(), text.getNumBytesAsUTF8());
    std::optional<Number> value;
    if constexpr (std::is_same_v<Number, int>)
        value = StrictNumber::wholeInt (utf8);
    else
        value = StrictNumber::wholeDouble (utf8);

    // lowestIncluded picks >= or >: --seconds refuses 0 exactly, while --rate accepts 8000.
    if (value && (lowestIncluded ? *value >= lowest : *value > lowest) && *value <= highest)
    {
        result = *value;
        return true;
    }
    // Appends to the caller's error, so parse can return it as the usage message.
    error << option << ": \"" << text << "\" is not " << (std::is_same_v<Number, int> ? "a whole number" : "a number")
          << (lowestIncluded ? " from " : " above ") << juce::String (lowest) << (lowestIncluded ? " to " : " up to ")
          << juce::String (highest) << " (" << unit << ")";
    return false;
}

CommandLine parse (const juce::StringArray& args)
{
    CommandLine line;
    auto& error = line.error;
    // args is never empty here, because run handles the empty case first; the first argument is
    // always the command.
    line.command = args[0];
    // The number of path arguments that must come before any option: info takes the plug-in,
    // render and state also take an output file, and anything else is an unknown command.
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
    if (positionals == 2)
        line.out = args[2];

    auto& settings = line.settings;
    for (int i = 1 + positionals; i < args.size(); ++i)
    {
        const auto& option = args[i];
        // Only --rate and --block apply to every command; every other known option, --offline
        // included, is refused outside render.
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
        // A missing or empty value is refused here, so no option ever takes the next option as its
        // value.
        if (i + 1 >= args.size() || args[i + 1].isEmpty())
        {
            error << option << " needs a value";
            return line;
        }
        const auto value = args[++i];

        // The rate is read as a whole number and then stored in the double setting, so 44100.5 is
        // refused.
        int rate = 0;
        // Options with no number (--midi, --preset and the state files) count as read; a repeated
        // option simply overwrites the earlier value.
        const bool read = option == "--rate"      ? readNumber (option, value, 8000, 768000, true, "Hz", rate, error)
                        : option == "--block"   ? readNumber (option, value, 1, 65536, true, "samples", settings.blockSize, error)
                        : option == "--seconds" ? readNumber (option, value, 0.0, 3600.0, false, "seconds", settings.seconds, error)
                        : option == "--tempo"   ? readNumber (option, value, 1.0, 1000.0, true, "bpm", settings.tempo, error)
                                                : true;
        if (! read)
            return line;
        if (option == "--rate")
            settings.sampleRate = rate;

        if (option == "--midi")
            line.midiPath = value;
        else if (option == "--preset")
            line.presetPath = value;
        else if (option == "--state-in")
            line.stateIn = value;
        else if (option == "--state-out")
            line.stateOut = value;
    }

    // Both options are render-only, so this only ever triggers for render.
    if (line.presetPath.isNotEmpty() && line.stateIn.isNotEmpty())
    {
        error << "--preset and --state-in each set the whole program: give one of them";
        return line;
    }
    if (line.command != "render")
        return line;
    // Checked here rather than by each option, since the count depends on both --seconds and
    // --rate: 3600 s at 768000 Hz is 2,764,800,000 samples, above the limit, and 0.00001 s at 8000
    // Hz rounds to 0.
    const auto samples = PluginHost::samplesIn (settings.seconds, settings.sampleRate);
    if (samples < 1 || samples > longestRender)
    {
        error << "--seconds " << juce::String (settings.seconds) << " at --rate " << juce::String (settings.sampleRate) << " is "
              << juce::String (samples) << " samples, ";
        if (samples < 1)
            error << "less than one";
        else
            error << "more than " << juce::String (longestRender) << " (an hour at 192000 Hz)";
    }
    return line;
}

// An output that is another output or an input, whatever path leads to it, would be lost or would
// destroy what the run reads: refused before anything is read or written.
juce::String sameFileError (const CommandLine& line)
{
    struct Named
    {
        juce::String name, path;
    };
    // Each output is checked against the outputs after it and against every input; empty paths are
    // skipped, so options left unset never match.
    const std::vector<Named> outputs{ { line.command == "render" ? "<out.wav>" : "<out-file>", line.out },
                                      { "--state-out", line.stateOut } };
    const std::vector<Named> inputs{ { "<plugin>", line.plugin }, { "--midi", line.midiPath }, { "--preset", line.presetPath },
                                     { "--state-in", line.stateIn } };

    for (size_t o = 0; o < outputs.size(); ++o)
    {
        if (outputs[o].path.isEmpty())
            continue;
        const auto output = destinationOf (argumentFile (outputs[o].path));
        auto check = [&] (const Named& other) -> juce::String
        {
            if (other.path.isEmpty())
                return {};
            const auto where = destinationOf (argumentFile (other.path));
            if (output.isSameAs (where))
                return outputs[o].name + " and " + other.name + " are one file (" + output.path + "): give each output a file of its own";
            // The plug-in may be a VST3 bundle, which is a folder, so an output inside it is
            // refused as well.
            if (where.holds (output))
                return outputs[o].name + " lies inside " + other.name + " (" + where.path + ")";
            return {};
        };
        for (size_t other = o + 1; other < outputs.size(); ++other)
            if (const auto error = check (outputs[other]); error.isNotEmpty())
                return error;
        for (const auto& input : inputs)
            if (const auto error = check (input); error.isNotEmpty())
                return error;
    }
    return {};
}

int run (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args.isEmpty())
        return usage();
    // --help on its own goes to standard output with exit code 0, unlike a usage error.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h"))
    {
        std::cout << usageText;
        return 0;
    }

    auto line = parse (args);
    // The file checks run only on a line that parsed, and before the plug-in is loaded, so nothing
    // is read or written on a refused line.
    if (line.error.isEmpty())
        line.error = sameFileError (line);
    if (line.error.isNotEmpty())
    {
        std::cerr << line.error << "\n";
        return usage();
    }
    auto settings = line.settings;
    // Real-time pace is the default; only --offline renders as fast as possible on the calling
    // thread.
    settings.realTimePace = ! settings.offline;

    juce::String error;
    // The plug-in is prepared at the rate and block size given, which info and state also accept.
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
        int systemError = 0;
        // The size limit caps a preset file at one program document; systemError carries the open
        // error, so a missing file can be told apart from a bad one.
        if (! ProgramDocument::readBytes (argumentFile (line.presetPath), document, error, ProgramDocument::largestBytes, &systemError)
            || ! PluginHost::deliverProgramDocument (*plugin, document.getData(), document.getSize(), error))
        {
            // Both codes mean the path does not lead to a file, which is the case the hint covers.
            if (systemError == ENOENT || systemError == ENOTDIR)
                error = noSuchPreset();
            std::cerr << "cannot load preset " << line.presetPath << ": " << error << "\n";
            return 1;
        }
        // Reads the program back only to print its name; if it cannot be read, no name is printed
        // and the run goes on.
        if (const auto back = PluginHost::readProgramDocument (*plugin, error))
            std::cout << "program: " << PluginHost::programNameOf (*back) << "\n";
    }

    if (line.stateIn.isNotEmpty())
    {
        // A state file is JUCE's VST3 state document or a VST2 bank around the program document, so
        // it may be larger than a document.
        juce::MemoryBlock state;
        // Twice the document limit leaves room for the format's wrapping around the document.
        if (! ProgramDocument::readBytes (argumentFile (line.stateIn), state, error, 2 * ProgramDocument::largestBytes)
            || ! PluginHost::restoreCheckedState (*plugin, state, error))
        {
            std::cerr << "cannot restore --state-in " << line.stateIn << ": " << error << "\n";
            return 1;
        }
        if (const auto back = PluginHost::readProgramDocument (*plugin, error))
            std::cout << "program: " << PluginHost::programNameOf (*back) << "\n";
    }

    bool ok = false;
    // The MIDI is read after the program is set, so a bad MIDI file fails only after the preset or
    // state has been checked.
    const auto midi = phraseOrFile (line.midiPath, ok);
    if (! ok)
        return 1;

    try
    {
        // The render's whole output buffer is allocated at once, so a long render on a high rate
        // can throw bad_alloc, which is caught below.
        if (! writeRendered (argumentFile (line.out), PluginHost::render (*plugin, midi, settings), settings.sampleRate))
            return 1;
    }
    catch (const std::bad_alloc&)
    {
        // Reports the same count that render would have produced, worked out again from the
        // settings.
        std::cerr << "not enough memory to render " << juce::String (PluginHost::samplesIn (settings.seconds, settings.sampleRate))
                  << " samples\n";
        return 1;
    }

    // Saved after the render, so the file holds the plug-in's state as the rendering left it.
    if (line.stateOut.isNotEmpty() && ! writeState (argumentFile (line.stateOut), PluginHost::saveState (*plugin)))
        return 1;
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // Sets up JUCE's message thread machinery for the whole run; loading and driving the plug-in
    // are done from this thread.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    SilentLogger silentLogger;
    juce::Logger::setCurrentLogger (&silentLogger);
    const auto exitCode = run (argc, argv);
    // The logger is unset before silentLogger, a local, is destroyed, so JUCE never logs to a
    // destroyed object while shutting down.
    juce::Logger::setCurrentLogger (nullptr);
    return exitCode;
}
