/*
 * Builds the fixed list of reference patches, renders each one through a freshly built synth
 * engine, and stores or loads the result as gzip-compressed float samples. goldenPatches()
 * describes each performance as data: its sample rate, length, starting parameter values, timed
 * note and parameter events, and optional tuning table, calibration seed and output effects.
 * renderGoldenPatch() replays one patch against an engine it builds itself. It applies every event
 * at its exact sample, either one sample at a time or in runs that stop at the next event, so the
 * two modes can be compared. writeGoldenRender() and readGoldenRender() are each other's inverse.
 */
#include "GoldenRender.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "engine/DelayEngine.h"
#include "engine/EngineState.h"
#include "engine/KivRandom.h"
#include "engine/ReverbEngine.h"
#include "engine/SynthEngine.h"
#include "engine/VoiceTuningList.h"
#include "processor/AudioProcessorDummy.h"
#include "processor/MpeNoteState.h"
#include "processor/ParameterIds.h"
#include "processor/Params.h"
#include "processor/PresetSelectorInterface.h"
#include "state/SafeFileWriter.h"

namespace
{
namespace P = ParameterIds;
using Event = GoldenPatch::Event;

// Returns empty paths and ignores load requests, so the engine built for a render never touches
// preset files.
struct NoPresets : PresetSelectorInterface
{
    juce::String getPresetsDirectory() override { return {}; }
    juce::String getCurrentPresetPath() override { return {}; }
    void loadPreset (juce::String, juce::String, juce::String) override {}
};

// Shorthand builders for the three event kinds, all on one note number space; a note-off carries
// no velocity and a parameter event carries note 0.
Event on (int sample, int note, float velocity = 0.8f) { return { sample, Event::noteOn, note, velocity }; }
Event off (int sample, int note) { return { sample, Event::noteOff, note }; }
// The id pointer is stored as given, so it must stay valid for as long as the patch is used.
Event param (int sample, const char* id, float value) { return { sample, Event::parameter, 0, value, id }; }

/** Four overlapping notes that start and stop at odd sample positions, so events fall inside any
    block size. */
std::vector<Event> chord (int length)
{
    // The note-offs depend on the length. For 48000 samples they fall at 24003, 28097, 44999 and
    // 46001, so every note both sustains and releases before the render ends.
    return { on (17, 48), on (1301, 55, 0.6f), on (2999, 60, 1.0f), on (7777, 64, 0.4f),
             off (length / 2 + 3, 55), off (length / 2 + 4097, 48), off (length - 3001, 60), off (length - 1999, 64) };
}

/** Events in the order the renderer plays them. */
std::vector<Event> inTimeOrder (std::vector<Event> events)
{
    // The renderer walks events with one forward index, so a list that mixes appended parameter
    // events must be sorted by sample. The sort is stable, so events on the same sample keep their
    // listed order.
    std::stable_sort (events.begin(), events.end(), [] (const Event& a, const Event& b)
                      { return a.sample < b.sample; });
    return events;
}

/** Nineteen equal steps to the octave around middle C. */
std::vector<float> nineteenTone()
{
    std::vector<float> table (128);
    for (int n = 0; n < 128; ++n)
        table[(std::size_t) n] = 60.0f + (float) (n - 60) * 12.0f / 19.0f;
    return table;
}

// The raw pointer stays valid only while the referenced String is unchanged, so settings and
// events point into those ID strings rather than holding copies.
const char* ptr (const juce::String& s) { return s.toRawUTF8(); }
} // namespace

std::vector<GoldenPatch> goldenPatches()
{
    std::vector<GoldenPatch> list;
    // Returns a pointer to the patch it just appended, so extra fields can be set. That pointer
    // must be used before the next add, because the next push_back may reallocate the list and
    // leave it dangling.
    const auto add = [&] (std::string name, float rate, double seconds, bool fullResonance,
                          std::vector<std::pair<const char*, float>> settings, std::vector<Event> events)
    {
        GoldenPatch p;
        p.name = std::move (name);
        p.sampleRate = rate;
        // The length is rounded to whole samples, for example 4.0 s at 48000 Hz gives 192000.
        p.lengthInSamples = (int) std::lround (seconds * rate);
        p.fullResonance = fullResonance;
        p.settings = std::move (settings);
        p.events = std::move (events);
        list.push_back (std::move (p));
        return &list.back();
    };
    // Builds the standard four-note chord scaled to the patch's own length, so the note-off
    // positions stay proportional at every rate.
    const auto chordFor = [] (float rate, double seconds)
    { return chord ((int) std::lround (seconds * rate)); };

    // A slow envelope on the amplifier, through every phase over four seconds.
    add ("vca-envelope-slow-phases-48k", 48000.0f, 4.0, false,
         { { ptr (P::vcamode), 1.0f }, { ptr (P::adsrattack), 0.55f }, { ptr (P::adsrdecay), 0.6f }, { ptr (P::adsrsustain), 0.85f }, { ptr (P::adsrrelease), 0.6f }, { ptr (P::filtercutoff), 0.45f }, { ptr (P::filterresonance), 0.1f }, { ptr (P::filterenvelopevalue), 0.18f }, { ptr (P::controlvelocityenvelope), 0.3f }, { ptr (P::controlvelocityvolume), 0.15f }, { ptr (P::dcopulseenabled), 1.0f }, { ptr (P::dcopwmmode), 1.0f }, { ptr (P::dcopwmvalue), 0.45f } },
         chordFor (48000.0f, 4.0));

    add ("saw-res0-44k", 44100.0f, 1.0, false,
         { { ptr (P::filtercutoff), 0.55f }, { ptr (P::filterresonance), 0.0f }, { ptr (P::dcosuboscenabled), 0.0f }, { ptr (P::filterenvelopevalue), 0.4f }, { ptr (P::adsrdecay), 0.4f }, { ptr (P::adsrsustain), 0.5f }, { ptr (P::adsrrelease), 0.3f } },
         chordFor (44100.0f, 1.0));

    add ("pulse-env-pwm-res05-48k", 48000.0f, 1.0, false,
         { { ptr (P::dcosawenabled), 0.0f }, { ptr (P::dcopulseenabled), 1.0f }, { ptr (P::dcosuboscenabled), 0.0f }, { ptr (P::dcopwmmode), 0.0f }, { ptr (P::dcopwmvalue), 0.7f }, { ptr (P::filterresonance), 0.5f }, { ptr (P::filtercutoff), 0.6f }, { ptr (P::adsrdecay), 0.5f }, { ptr (P::adsrsustain), 0.3f }, { ptr (P::filterenvelopemode), 0.0f }, { ptr (P::filterenvelopevalue), 0.3f } },
         chordFor (48000.0f, 1.0));

    add ("sub-noise-res09-96k", 96000.0f, 1.0, false,
         { { ptr (P::dcosawenabled), 0.0f }, { ptr (P::dcosuboscenabled), 1.0f }, { ptr (P::dcosuboscvolume), 0.7f }, { ptr (P::dconoisevolume), 0.6f }, { ptr (P::filterresonance), 0.9f }, { ptr (P::filtercutoff), 0.5f }, { ptr (P::filterkeyboardvalue), 0.5f }, { ptr (P::controlvelocityenvelope), 0.6f }, { ptr (P::filterenvelopevalue), 0.2f } },
         chordFor (96000.0f, 1.0));

    // These events are listed already in time order, so they need no sort.
    add ("all-sources-manual-pwm-res05-48k", 48000.0f, 1.0, false,
         { { ptr (P::dcopulseenabled), 1.0f }, { ptr (P::dcopwmmode), 0.5f }, { ptr (P::dcopwmvalue), 0.4f }, { ptr (P::dconoisevolume), 0.2f }, { ptr (P::filterresonance), 0.5f }, { ptr (P::filtercutoff), 0.7f }, { ptr (P::maxpoly), 11.0f }, { ptr (P::controlvelocityvolume), 0.7f }, { ptr (P::chorus1enable), 1.0f } },
         { on (5, 40), on (6, 47), on (7, 52), on (811, 56), on (812, 59), on (813, 64), on (2000, 67), on (2001, 71),
           on (3333, 74), on (3334, 76), on (4444, 79), on (4445, 83), off (30001, 40), off (30002, 52), off (40003, 83) });

    add ("unison6-spread-res05-44k", 44100.0f, 1.0, false,
         { { ptr (P::unisonovoices), 1.0f }, { ptr (P::unisonodetune), 0.3f }, { ptr (P::unsionospread), 0.7f }, { ptr (P::dcopulseenabled), 1.0f }, { ptr (P::dconoisevolume), 0.1f }, { ptr (P::filterresonance), 0.5f }, { ptr (P::filtercutoff), 0.65f }, { ptr (P::chorus2enable), 1.0f } },
         chordFor (44100.0f, 1.0));

    add ("unison2-res09-96k", 96000.0f, 0.75, false,
         { { ptr (P::unisonovoices), 0.01f }, { ptr (P::unisonodetune), 0.5f }, { ptr (P::unsionospread), 0.3f }, { ptr (P::filterresonance), 0.9f }, { ptr (P::filtercutoff), 0.45f } },
         { on (100, 50), on (9000, 62), off (40000, 50), off (61111, 62) });

    add ("self-oscillation-res1-48k", 48000.0f, 1.0, true,
         { { ptr (P::filterresonance), 1.0f }, { ptr (P::filtercutoff), 0.5f }, { ptr (P::filterkeyboardvalue), 1.0f }, { ptr (P::dcosuboscenabled), 0.0f }, { ptr (P::dcosawenabled), 0.0f }, { ptr (P::maxpoly), 0.0f } },
         { on (211, 57), off (40011, 57) });

    add ("saw-res1-unison6-44k", 44100.0f, 1.0, true,
         { { ptr (P::filterresonance), 1.0f }, { ptr (P::filtercutoff), 0.42f }, { ptr (P::unisonovoices), 1.0f }, { ptr (P::maxpoly), 0.0f }, { ptr (P::filterkeyboardvalue), 0.0f } },
         { on (999, 45), off (33333, 45) });

    add ("pulse-res1-96k", 96000.0f, 1.0, true,
         { { ptr (P::filterresonance), 1.0f }, { ptr (P::filtercutoff), 0.55f }, { ptr (P::dcosawenabled), 0.0f }, { ptr (P::dcopulseenabled), 1.0f }, { ptr (P::dcosuboscenabled), 0.0f }, { ptr (P::maxpoly), 0.0f }, { ptr (P::filterkeyboardvalue), 0.0f } },
         { on (3, 60), off (70001, 60) });

    add ("mono-legato-portamento-48k", 48000.0f, 1.0, false,
         { { ptr (P::portamentomode), 0.5f }, { ptr (P::portamentopoly), 0.0f }, { ptr (P::portamentointensity), 0.6f }, { ptr (P::portamentotimeenabled), 1.0f }, { ptr (P::filterresonance), 0.5f }, { ptr (P::filtercutoff), 0.6f } },
         { on (10, 48), on (6001, 60), on (12345, 55), off (18000, 60), off (20001, 55), on (30000, 67),
           off (36007, 67), off (40000, 48) });

    add ("portamento-always-poly-44k", 44100.0f, 1.0, false,
         { { ptr (P::portamentomode), 1.0f }, { ptr (P::portamentopoly), 1.0f }, { ptr (P::portamentointensity), 0.4f }, { ptr (P::maxpoly), 3.0f }, { ptr (P::filterresonance), 0.9f }, { ptr (P::filtercutoff), 0.55f }, { ptr (P::voicemode), 1.0f } },
         chordFor (44100.0f, 1.0));

    add ("arpeggiator-up-48k", 48000.0f, 1.5, false,
         { { ptr (P::arpenabled), 1.0f }, { ptr (P::arpmode), 1.0f }, { ptr (P::arprange), 0.5f }, { ptr (P::arprate), 0.7f }, { ptr (P::filterresonance), 0.5f }, { ptr (P::adsrdecay), 0.3f }, { ptr (P::adsrsustain), 0.2f }, { ptr (P::filterenvelopevalue), 0.5f } },
         { on (50, 48), on (51, 52), on (52, 55), off (60001, 52) });

    add ("arpeggiator-random-96k", 96000.0f, 1.0, false,
         { { ptr (P::arpenabled), 1.0f }, { ptr (P::arpspecialmode), 2.0f }, { ptr (P::arprange), 1.0f }, { ptr (P::arprate), 0.8f }, { ptr (P::filterresonance), 0.0f }, { ptr (P::dcopulseenabled), 1.0f }, { ptr (P::lfotriggermode), 1.0f }, { ptr (P::dcolfovalue), 0.2f } },
         { on (20, 60), on (21, 63), on (22, 67), on (23, 70) });

    add ("lfo-pitch-filter-bend-44k", 44100.0f, 1.0, false,
         { { ptr (P::lforate), 0.75f }, { ptr (P::lfowaveform), 1.0f }, { ptr (P::dcolfovalue), 0.35f }, { ptr (P::filtermodulationvalue), 0.7f }, { ptr (P::filterresonance), 0.5f }, { ptr (P::filtercutoff), 0.5f }, { ptr (P::controlbenderdco), 0.5f }, { ptr (P::controlbenderfilter), 0.5f }, { ptr (P::controlMwLfoDco), 0.5f } },
         [&]
         {
             // 44100 is this patch's length (1.0 s at 44100 Hz), so the chord matches the one
             // chordFor would give.
             auto e = chord (44100);
             e.push_back (param (9000, ptr (P::pitchwheel), 0.8f));
             e.push_back (param (15000, ptr (P::modulationwheel), 0.7f));
             e.push_back (param (25000, ptr (P::pitchwheel), 0.3f));
             return inTimeOrder (std::move (e));
         }());

    add ("lfo-pwm-random-wave-48k", 48000.0f, 1.0, false,
         { { ptr (P::dcosawenabled), 0.0f }, { ptr (P::dcopulseenabled), 1.0f }, { ptr (P::dcopwmmode), 1.0f }, { ptr (P::dcopwmvalue), 0.8f }, { ptr (P::lfowaveform), 4.0f }, { ptr (P::lforate), 0.8f }, { ptr (P::lfotriggermode), 0.5f }, { ptr (P::lfodelaytime), 0.2f }, { ptr (P::filtermodulationvalue), 0.3f }, { ptr (P::filterresonance), 0.9f }, { ptr (P::filtercutoff), 0.6f } },
         chordFor (48000.0f, 1.0));

    // The tuning table and calibration seed are set through the returned pointer, before the next
    // add can move the list.
    auto* table = add ("note-table-vca-env-96k", 96000.0f, 1.0, false,
                       { { ptr (P::vcamode), 1.0f }, { ptr (P::adsrattack), 0.3f }, { ptr (P::adsrdecay), 0.4f }, { ptr (P::adsrsustain), 0.6f }, { ptr (P::adsrrelease), 0.35f }, { ptr (P::filterresonance), 0.5f }, { ptr (P::octavetranspose), 1.0f }, { ptr (P::keytranspose), 10.0f }, { ptr (P::masterfinetune), 0.7f } },
                       chordFor (96000.0f, 1.0));
    table->noteTable = nineteenTone();
    table->calibrationSeed = 1234u;

    auto* calibrated = add ("calibrated-voices-velocity-44k", 44100.0f, 1.0, false,
                            { { ptr (P::filterresonance), 0.5f }, { ptr (P::controlvelocityvolume), 1.0f }, { ptr (P::controlvelocityenvelope), 1.0f }, { ptr (P::filterenvelopevalue), 0.6f }, { ptr (P::adsrdecay), 0.3f }, { ptr (P::adsrsustain), 0.2f }, { ptr (P::maxpoly), 11.0f }, { ptr (P::dcopulseenabled), 1.0f } },
                            chordFor (44100.0f, 1.0));
    calibrated->calibrationSeed = 99u;

    // The output effects: tempo-synced and free delay times (with a glide to a new time), every
    // tone branch of both, clears when a mix falls to zero, and the chorus modes in front of them.
    auto* synced = add ("delay-synced-reverb-chorus1-48k", 48000.0f, 1.25, false,
                        { { ptr (P::chorus1enable), 1.0f }, { ptr (P::filterresonance), 0.5f }, { ptr (P::adsrdecay), 0.25f }, { ptr (P::adsrsustain), 0.1f }, { ptr (P::adsrrelease), 0.2f }, { ptr (P::delayDryWet), 0.5f }, { ptr (P::delaySync), 1.0f }, { ptr (P::delayTime), 0.3f }, { ptr (P::delayFeedback), 0.7f }, { ptr (P::delayTone), 0.3f }, { ptr (P::delaySpread), 0.3f }, { ptr (P::reverbDryWet), 0.4f }, { ptr (P::reverbSize), 0.8f }, { ptr (P::reverbTone), 0.7f }, { ptr (P::reverbDelay), 0.3f } },
                        [&]
                        {
                            // 60000 samples is 1.25 s at 48000 Hz, this patch's length.
                            auto e = chord (60000);
                            e.push_back (param (21111, ptr (P::delayTime), 0.15f));
                            e.push_back (param (33333, ptr (P::reverbTone), 0.35f));
                            return inTimeOrder (std::move (e));
                        }());
    // Only patches marked here get the delay and reverb attached at render time. The tempo matters
    // only while the delay is synced.
    synced->outputEffects = true;
    synced->tempo = 132.0f;

    auto* freeTime = add ("delay-free-reverb-chorus2-44k", 44100.0f, 1.25, false,
                          { { ptr (P::chorus2enable), 1.0f }, { ptr (P::dcopulseenabled), 1.0f }, { ptr (P::filterresonance), 0.3f }, { ptr (P::adsrdecay), 0.3f }, { ptr (P::adsrsustain), 0.2f }, { ptr (P::delayDryWet), 0.6f }, { ptr (P::delayTime), 0.2f }, { ptr (P::delayFeedback), 0.85f }, { ptr (P::delayTone), 0.8f }, { ptr (P::delaySpread), 0.7f }, { ptr (P::reverbDryWet), 0.65f }, { ptr (P::reverbSize), 0.5f }, { ptr (P::reverbTone), 0.2f }, { ptr (P::reverbDelay), 0.0f } },
                          [&]
                          {
                              // 55125 samples is 1.25 s at 44100 Hz.
                              auto e = chord (55125);
                              e.push_back (param (17000, ptr (P::delayTime), 0.35f));
                              e.push_back (param (26000, ptr (P::delayFeedback), 0.4f));
                              e.push_back (param (30001, ptr (P::reverbSize), 1.0f));
                              return inTimeOrder (std::move (e));
                          }());
    freeTime->outputEffects = true;

    // Both mixes drop to zero together at sample 45000 and come back at 52003, just before the
    // last note at 52100. The render therefore covers the effects being cleared and then
    // restarted.
    auto* clears = add ("reverb-delay-clears-chorus-both-96k", 96000.0f, 1.0, false,
                        { { ptr (P::chorus1enable), 1.0f }, { ptr (P::chorus2enable), 1.0f }, { ptr (P::unisonovoices), 0.01f }, { ptr (P::filterresonance), 0.5f }, { ptr (P::delayDryWet), 0.3f }, { ptr (P::delayTime), 0.1f }, { ptr (P::delayFeedback), 0.5f }, { ptr (P::reverbDryWet), 0.8f }, { ptr (P::reverbSize), 1.0f }, { ptr (P::reverbDelay), 0.6f }, { ptr (P::reverbTone), 0.5f } },
                        { on (40, 57), on (41, 61), off (30000, 57), off (30001, 61), param (45000, ptr (P::reverbDryWet), 0.0f),
                          param (45000, ptr (P::delayDryWet), 0.0f), param (52003, ptr (P::reverbDryWet), 0.7f), param (52003, ptr (P::delayDryWet), 0.4f),
                          on (52100, 64), off (80000, 64) });
    clears->outputEffects = true;

    return list;
}

// Every call builds its own processor, parameters, note states and engine from scratch and reseeds
// the shared random source. The same patch therefore gives the same samples on every call, in
// either mode.
std::vector<float> renderGoldenPatch (const GoldenPatch& patch, bool inRuns)
{
    juce::ScopedNoDenormals noDenormals;
    // Seeded before anything is built, so any random draws the engine makes while it is
    // constructed or playing come from the same sequence every time.
    KivRandom::seed (20261214u);

    AudioProcessorDummy processor;
    Params params (processor);
    MidiOutBuffer midiOut;
    NoPresets presets;
    // One note state per MIDI note number, each given the patch's sample rate before the engine is
    // built on top of them.
    auto notes = std::make_unique<std::array<MpeNoteState, 128>>();
    for (auto& n : *notes)
        n.setSampleRate (patch.sampleRate);

    // Declared before the engine so the engine, which holds them, goes first.
    std::unique_ptr<DelayEngine> delay;
    std::unique_ptr<ReverbEngine> reverb;
    auto engine = std::make_unique<SynthEngine> (params, presets, midiOut, *notes, patch.sampleRate);
    if (patch.outputEffects)
    {
        delay = std::make_unique<DelayEngine> (params);
        reverb = std::make_unique<ReverbEngine> (params);
        delay->prepare (patch.sampleRate);
        reverb->prepare (patch.sampleRate);
        delay->setTempo (patch.tempo);
        // The effects are prepared and given the tempo before they are attached, so the engine
        // never runs them unprepared.
        engine->attachOutputEffects (delay.get(), reverb.get());
    }
    // Every parameter change goes to the engine and to whichever effects exist, so the effects
    // follow settings and automation exactly as the engine does.
    const auto setParameter = [&] (const juce::String& id, float value)
    {
        engine->parameterChanged (id, value);
        if (delay != nullptr)
            delay->parameterChanged (id, value);
        if (reverb != nullptr)
            reverb->parameterChanged (id, value);
    };
    // First every parameter's current value from the fresh parameter set is pushed through, then
    // the patch settings. A setting therefore always overrides the starting value of the same
    // parameter.
    params.forEachParameter ([&] (const juce::String& id, juce::AudioParameterFloat& p)
                             { setParameter (id, p.get()); });
    for (const auto& [id, value] : patch.settings)
        setParameter (id, value);

    auto& state = engine->getEngineState();
    // A non-empty table is assumed to hold all 128 entries, because it is indexed up to note 127
    // without a size check.
    if (! patch.noteTable.empty())
        for (int n = 0; n < 128; ++n)
            state.tuningTable.pitches[(std::size_t) n] = patch.noteTable[(std::size_t) n];
    if (patch.calibrationSeed != 0)
    {
        // Reseeding with the patch's own seed makes the calibration draw independent of how many
        // random values the engine used before this point.
        KivRandom::seed (patch.calibrationSeed);
        randomizeVoiceTunings (state.voiceTunings, 0.6f);
        // Pans are spread evenly, from 0 for the first voice to 1 for the last.
        for (int i = 0; i < VoiceTuningList::count; ++i)
            state.voiceTunings.items[(std::size_t) i].setPan ((float) i / (VoiceTuningList::count - 1));
    }

    // The output is interleaved stereo, with sample s stored at index 2s (left) and 2s+1 (right).
    std::vector<float> out ((std::size_t) patch.lengthInSamples * 2);
    std::size_t next = 0;
    constexpr int blockSize = 256;
    for (int s = 0; s < patch.lengthInSamples;)
    {
        // In both modes beginBlock runs at every multiple of 256. In run mode no run crosses such
        // a boundary, so s lands on each multiple, and per-block work happens at the same sample
        // positions in both modes.
        if (s % blockSize == 0)
            engine->beginBlock();

        // Applies every event whose sample has arrived, in list order, before the current sample
        // is rendered. Several events on one sample all take effect together.
        for (; next < patch.events.size() && patch.events[next].sample <= s; ++next)
        {
            const auto& e = patch.events[next];
            switch (e.kind)
            {
                case Event::noteOn: engine->noteOn (1, e.note, e.value); break;
                case Event::noteOff: engine->noteOff (e.note); break;
                case Event::parameter: setParameter (e.parameterId, e.value); break;
            }
        }

        if (inRuns)
        {
            // A run ends at the next 256 boundary or at the next pending event, whichever comes
            // first. Starting at s = 0 with an event at 17, the run is 17 samples; from s = 17
            // with the next event at 1301, it runs to 256. The event loop above has already
            // consumed every event at or before s, so the run is never empty.
            int end = std::min (patch.lengthInSamples, (s / blockSize + 1) * blockSize);
            if (next < patch.events.size())
                end = std::min (end, patch.events[next].sample);
            std::vector<float> left ((std::size_t) (end - s)), right ((std::size_t) (end - s));
            engine->renderBlock (left.data(), right.data(), end - s);
            for (int i = s; i < end; ++i)
            {
                out[(std::size_t) i * 2] = left[(std::size_t) (i - s)];
                out[(std::size_t) i * 2 + 1] = right[(std::size_t) (i - s)];
            }
            s = end;
            continue;
        }

        float l = 0.0f, r = 0.0f;
        engine->renderSample (l, r);
        out[(std::size_t) s * 2] = l;
        out[(std::size_t) s * 2 + 1] = r;
        ++s;
    }
    return out;
}

juce::File goldenFileFor (const juce::File& folder, const GoldenPatch& patch)
{
    return folder.getChildFile (juce::String (patch.name) + ".f32.gz");
}

bool writeGoldenRender (const juce::File& file, const std::vector<float>& samples)
{
    juce::MemoryOutputStream raw;
    for (const float x : samples)
        raw.writeFloat (x); // little-endian

    juce::MemoryOutputStream packed;
    {
        // Adding 16 to the 15-bit window size asks zlib for a gzip wrapper instead of a plain zlib
        // stream.
        constexpr int gzipWindowBits = 15 + 16; // a gzip header, so common tools read the files too
        // The compressor has its own scope so it is flushed and finished before packed is read
        // below.
        juce::GZIPCompressorOutputStream zip (packed, 9, gzipWindowBits);
        zip.write (raw.getData(), raw.getDataSize());
    }
    // Only reports whether the replacement succeeded; any error text is dropped.
    return SafeFileWriter::replaceFile (file, packed.getData(), packed.getDataSize()).wasOk();
}

std::vector<float> readGoldenRender (const juce::File& file)
{
    juce::MemoryBlock packed;
    // An unreadable file gives an empty vector, the same as an empty render, so callers must treat
    // size zero as missing.
    if (! file.loadFileAsData (packed))
        return {};
    juce::MemoryInputStream source (packed, false);
    juce::GZIPDecompressorInputStream unzip (&source, false, juce::GZIPDecompressorInputStream::gzipFormat);
    juce::MemoryBlock raw;
    unzip.readIntoMemoryBlock (raw);

    // Any trailing bytes short of a whole float are ignored by the integer division.
    std::vector<float> samples (raw.getSize() / sizeof (float));
    juce::MemoryInputStream reader (raw, false);
    for (auto& x : samples)
        x = reader.readFloat();
    return samples;
}
