#pragma once

#include <string>
#include <vector>

#include <juce_core/juce_core.h>

/** A short scripted performance of the engine whose output is kept as a reference render, so a
    rewrite of the voice path can be checked against the sound it replaced. */
struct GoldenPatch
{
    struct Event
    {
        enum Kind
        {
            noteOn,
            noteOff,
            parameter
        };

        int sample;
        Kind kind;
        int note = 0;
        float value = 0.0f; // velocity, or the parameter's value in its own range
        const char* parameterId = nullptr;
    };

    std::string name;
    float sampleRate;
    int lengthInSamples;
    /** Self-oscillating filter: rounding grows with time, so compare pitch, level and spectrum. */
    bool fullResonance;
    /** Parameter values (in each parameter's own range) set before the first sample. */
    std::vector<std::pair<const char*, float>> settings;
    std::vector<Event> events;
    /** Note-table pitches in semitones for notes 0..127; empty for equal temperament. */
    std::vector<float> noteTable;
    /** Calibration sets drawn from this seed (0: all at their defaults). */
    unsigned int calibrationSeed = 0;
    /** Runs the delay and reverb after the engine, as the plug-in does; parameters reach them too. */
    bool outputEffects = false;
    /** Host tempo the delay follows while synced (with outputEffects). */
    float tempo = 120.0f;
};

/** The fixed list of reference patches. */
std::vector<GoldenPatch> goldenPatches();

/** Renders a patch from a freshly built, seeded engine: interleaved stereo float samples. */
/** Renders a patch sample by sample, or, with inRuns, in runs between its events (the way the
    processor renders); both must give the same samples. */
std::vector<float> renderGoldenPatch (const GoldenPatch& patch, bool inRuns = false);

/** The file holding a patch's reference render inside folder. */
juce::File goldenFileFor (const juce::File& folder, const GoldenPatch& patch);

/** Writes and reads reference renders (gzip-compressed little-endian float32, interleaved). */
bool writeGoldenRender (const juce::File& file, const std::vector<float>& samples);
std::vector<float> readGoldenRender (const juce::File& file);
