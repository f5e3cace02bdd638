#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "KivCoreTestSupport.h"
#include "engine/SynthEngine.h"
#include "engine/VoiceManager.h"
#include "processor/ParameterIds.h"
#include "state/PresetList.h"

using namespace KivCoreTestSupport;
using juce::MidiMessage;
namespace ids = ParameterIds;

// A voice reset asked for before a note (in an earlier block, or by an earlier event of the same
// sample) must not take that note; one asked for after it still releases it.
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int length = 12000; // 0.25 s
constexpr int learnt = 20;    // the controller a row maps through MIDI learn

MidiMessage note() { return MidiMessage::noteOn (1, 48, (juce::uint8) 100); }
MidiMessage cc (int controller, int value) { return MidiMessage::controllerEvent (1, controller, value); }

// The factory bank's mono bass: the start-up program is polyphonic, so loading it changes the
// number of voices in use.
juce::File monoPreset (KivCore& core)
{
    return juce::File (core.getPresetsDirectory()).getChildFile ("Lumora Classics/Bass/Round Sub Bass.plumora");
}

void runMessageThread (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

enum class Heard
{
    sounds,
    released
};

// Whether the reset is still waiting when the note's block begins.
enum class Pending
{
    yes,
    inRealTimeOnly, // offline the learnt controller's reset is carried out in its own block
    no              // asked for inside the note's block
};

struct Row
{
    const char* name;
    std::function<void (KivCore&)> before; // the state the cause starts from
    std::function<void (KivCore&)> cause;  // between the first block and the note's block
    Timeline noteBlock;                    // the note's block: its events, all at offset 0, in this order
    Pending pending;
    Heard offline, realTime;
};
} // namespace

TEST (PendingReset, ANoteAfterTheResetInTimeOrderSoundsOneBeforeItIsReleased)
{
    const auto nothing = [] (KivCore&) {};
    const auto learn = [] (const juce::String& id)
    { return [id] (KivCore& core) { core.getParams().midiMap.setParameterId (learnt, id); }; };
    const auto set = [] (const juce::String& id, float value)
    { return [id, value] (KivCore& core) { setParameter (core, id, value); }; };
    const Timeline noteAlone{ { 0, note() } };

    const std::vector<Row> rows{
        { "program from the browser or menu", nothing,
          [] (KivCore& core)
          {
              const auto file = monoPreset (core);
              core.loadPreset (file.loadFileAsString(), file.getFullPathName(), file.getFileNameWithoutExtension());
          },
          noteAlone, Pending::yes, Heard::sounds, Heard::sounds },
        { "next-preset step", nothing,
          [] (KivCore& core)
          {
              const auto files = listPresetFiles (core);
              const int index = files.indexOf (monoPreset (core));
              ASSERT_GT (index, 0);
              core.getParams().currentPresetPath.set (files[index - 1].getFullPathName());
              setParameter (core, ids::presetup, 1.0f);
              setParameter (core, ids::presetup, 0.0f);
          },
          noteAlone, Pending::yes, Heard::sounds, Heard::sounds },
        { "MIDI program change", [] (KivCore& core) { core.getProperties().setProgramChangesDisabled (false); },
          [] (KivCore& core)
          {
              const int index = listPresetFiles (core).indexOf (monoPreset (core));
              render (core, { { 0, MidiMessage::programChange (1, index) } }, blockSize, blockSize, rate);
              runMessageThread (120); // the preset load
          },
          noteAlone, Pending::yes, Heard::sounds, Heard::sounds },
        { "host state", nothing,
          [] (KivCore& core)
          {
              auto donor = makeCore (1234, false);
              setParameter (*donor, ids::maxpoly, 0.0f);
              juce::MemoryBlock state;
              donor->getStateInformation (state);
              core.setStateInformation (state.getData(), (int) state.getSize());
          },
          noteAlone, Pending::yes, Heard::sounds, Heard::sounds },
        { "maxpoly", nothing, set (ids::maxpoly, 0.0f), noteAlone, Pending::yes, Heard::sounds, Heard::sounds },
        { "portamentomode", nothing, set (ids::portamentomode, 0.5f), noteAlone, Pending::yes, Heard::sounds, Heard::sounds },
        { "portamentopoly",
          [] (KivCore& core)
          {
              setParameter (core, ids::portamentomode, 0.5f);
              setParameter (core, ids::portamentopoly, 0.0f);
          },
          set (ids::portamentopoly, 1.0f), noteAlone, Pending::yes, Heard::sounds, Heard::sounds },
        { "arpenabled switched off", set (ids::arpenabled, 1.0f), set (ids::arpenabled, 0.0f), noteAlone, Pending::yes,
          Heard::sounds, Heard::sounds },
        { "panic", nothing, set (ids::panic, 1.0f), noteAlone, Pending::yes, Heard::sounds, Heard::sounds },
        { "maxpoly by a learnt controller in the block before", learn (ids::maxpoly),
          [] (KivCore& core)
          {
              render (core, { { 0, cc (learnt, 0) } }, blockSize, blockSize, rate);
              runMessageThread (60); // in real time the change lands here, through the hand-over
          },
          noteAlone, Pending::inRealTimeOnly, Heard::sounds, Heard::sounds },

        // The same sample. In real time a learnt controller's change lands through the message
        // thread, after the whole block (checked below), so there the note plays either way.
        { "maxpoly by a learnt controller, then the note", learn (ids::maxpoly), nothing,
          { { 0, cc (learnt, 0) }, { 0, note() } }, Pending::no, Heard::sounds, Heard::sounds },
        { "the note, then all notes off", nothing, nothing,
          { { 0, note() }, { 0, cc (123, 0) } }, Pending::no, Heard::released, Heard::released },
        { "the note, then panic by a learnt controller", learn (ids::panic), nothing,
          { { 0, note() }, { 0, cc (learnt, 127) } }, Pending::no, Heard::released, Heard::sounds },
        { "the note, then maxpoly by a learnt controller", learn (ids::maxpoly), nothing,
          { { 0, note() }, { 0, cc (learnt, 0) } }, Pending::no, Heard::released, Heard::sounds },
    };

    TemporaryHome home; // one presets folder for every row's processor
    for (const bool offline : { true, false })
        for (const auto& row : rows)
        {
            SCOPED_TRACE (juce::String (row.name) + (offline ? ", offline" : ", real time"));
            auto core = makeCore (1234, false);
            core->setNonRealtime (offline);
            row.before (*core);
            render (*core, {}, blockSize, blockSize, rate); // carries out whatever the start asked for
            auto& voices = core->getSynthEngine().getVoiceManager();
            ASSERT_FALSE (voices.isResetRequested());

            row.cause (*core);
            if (HasFatalFailure())
                return;
            const bool pending = row.pending == Pending::yes || (row.pending == Pending::inRealTimeOnly && ! offline);
            ASSERT_EQ (voices.isResetRequested(), pending) << "the cause asks for a reset before the note's block";

            const auto out = render (*core, row.noteBlock, length, blockSize, rate);
            if ((offline ? row.offline : row.realTime) == Heard::sounds)
                EXPECT_GT (out.peak(), 0.01f) << "the note sounds";
            else
                EXPECT_LT (out.peak(), silence) << "the note is released before it sounds";

            const bool learntInBlock = std::any_of (row.noteBlock.begin(), row.noteBlock.end(), [] (const auto& event)
                                                    { return event.second.isControllerOfType (learnt); });
            if (! offline && learntInBlock)
            {
                runMessageThread (60);
                EXPECT_TRUE (voices.isResetRequested()) << "the change lands after the note and asks for its reset then";
            }
        }
}
