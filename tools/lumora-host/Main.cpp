// A small command-line plug-in host: prints what a host sees of a plug-in and renders MIDI through it.
#include <iostream>

#include "hosting/PluginHost.h"
#include "state/ProgramDocument.h"
#include "state/SafeFileWriter.h"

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
                 "plug-in as its format carries state (VST3 component state, VST2 chunk).\n";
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
    if (! PluginHost::writeWav (out, audio, sampleRate))
    {
        std::cerr << "cannot write " << out.getFullPathName() << "\n";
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

} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args.size() < 2)
        return usage();

    const auto command = args[0];
    PluginHost::RenderSettings settings;
    juce::String midiPath, presetPath, stateIn, stateOut;

    for (int i = 2; i < args.size(); ++i)
    {
        const auto& a = args[i];
        auto value = [&]
        { return i + 1 < args.size() ? args[++i] : juce::String(); };
        if (a == "--midi")
            midiPath = value();
        else if (a == "--rate")
            settings.sampleRate = value().getDoubleValue();
        else if (a == "--block")
            settings.blockSize = value().getIntValue();
        else if (a == "--seconds")
            settings.seconds = value().getDoubleValue();
        else if (a == "--tempo")
            settings.tempo = value().getDoubleValue();
        else if (a == "--offline")
            settings.offline = true;
        else if (a == "--preset")
            presetPath = value();
        else if (a == "--state-in")
            stateIn = value();
        else if (a == "--state-out")
            stateOut = value();
    }

    if (settings.sampleRate < 8000.0 || settings.sampleRate > 768000.0 || settings.blockSize < 1 || settings.blockSize > 65536
        || settings.seconds <= 0.0 || settings.seconds > 3600.0)
    {
        std::cerr << "rate, block size or length out of range\n";
        return 2;
    }

    juce::String error;
    auto plugin = PluginHost::loadPlugin (argumentFile (args[1]), settings.sampleRate, settings.blockSize, error);
    if (plugin == nullptr)
    {
        std::cerr << "cannot load plug-in: " << error << "\n";
        return 1;
    }

    if (command == "info")
    {
        std::cout << PluginHost::describePlugin (*plugin);
        return 0;
    }

    if (command == "state")
    {
        if (args.size() < 3)
            return usage();
        return writeState (argumentFile (args[2]), PluginHost::saveState (*plugin)) ? 0 : 1;
    }

    if (command != "render" || args.size() < 3 || args[2].startsWith ("--"))
        return usage();

    if (presetPath.isNotEmpty())
    {
        juce::MemoryBlock document;
        juce::String error;
        if (! ProgramDocument::readBytes (argumentFile (presetPath), document, error)
            || ! PluginHost::deliverProgramDocument (*plugin, document.getData(), document.getSize(), error))
        {
            std::cerr << "cannot load preset " << presetPath << ": " << error << "\n";
            return 1;
        }
        if (const auto back = PluginHost::readProgramDocument (*plugin, error))
            std::cout << "program: " << PluginHost::programNameOf (*back) << "\n";
    }

    if (stateIn.isNotEmpty())
    {
        juce::MemoryBlock state;
        if (! argumentFile (stateIn).loadFileAsData (state))
        {
            std::cerr << "cannot read state: " << stateIn << "\n";
            return 1;
        }
        PluginHost::restoreState (*plugin, state);
    }

    bool ok = false;
    const auto midi = phraseOrFile (midiPath, ok);
    if (! ok)
        return 1;

    if (! writeRendered (argumentFile (args[2]), PluginHost::render (*plugin, midi, settings), settings.sampleRate))
        return 1;

    if (stateOut.isNotEmpty())
    {
        if (! writeState (argumentFile (stateOut), PluginHost::saveState (*plugin)))
            return 1;
    }
    return 0;
}
