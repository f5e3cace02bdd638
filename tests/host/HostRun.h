#pragma once

#include <algorithm>
#include <memory>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

/** The built test host run as its own process, as a user runs it. */
struct HostRun
{
    int exitCode = -1;
    juce::String output; // stdout and stderr together

    static HostRun of (const juce::StringArray& arguments)
    {
        juce::StringArray command{ LUMORA_HOST_PATH };
        command.addArray (arguments);
        juce::ChildProcess process;
        HostRun run;
        if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return run;
        run.output = process.readAllProcessOutput();
        process.waitForProcessToFinish (120000);
        run.exitCode = (int) process.getExitCode();
        return run;
    }
};

/** A WAV the test host wrote, read back. */
struct Rendered
{
    juce::AudioBuffer<float> audio;
    double rate = 0.0;

    /** Loudest sample in [from, to) seconds, either channel. */
    float peak (double from, double to) const
    {
        const auto start = (int) (from * rate);
        const auto end = std::min (audio.getNumSamples(), (int) (to * rate));
        return std::max (audio.getMagnitude (0, start, end - start), audio.getMagnitude (1, start, end - start));
    }

    static Rendered of (const juce::File& file)
    {
        Rendered result;
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
        if (reader == nullptr)
            return result;
        result.rate = reader->sampleRate;
        result.audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&result.audio, 0, (int) reader->lengthInSamples, 0, true, true);
        return result;
    }
};
