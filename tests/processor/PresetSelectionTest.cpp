/*
 * Tests how presets are unpacked, found and selected: at start-up, by program change, by the
 * preset arrows, and through direct loads of good, broken, oversized and old preset text. Each
 * processor comes from makeCoreInThisHome after the fixture's home exists, so it unpacks the
 * factory bank into root; every one is seeded with 1234 and set offline so runs repeat. presetList
 * gives the sorted file order that program numbers and arrow steps follow. The processor finishes
 * its work through message-thread timers and async updates, so tests run the dispatch loop before
 * checking. Further tests check factory-preset loudness, tuning import, and pushing mapped values
 * to a MIDI output.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/SynthEngine.h"
#include "processor/ParameterIds.h"
#include "state/FactoryBank.h"
#include "state/PresetList.h"
#include "state/TuningFileImport.h"
#include "support/AllocationCounter.h"
#include "support/FakeMidiOutputPorts.h"
#include "support/TemporaryHome.h"

#include "KivCoreTestSupport.h"

using namespace KivCoreTestSupport;

namespace
{
struct PresetSelectionTest : public ::testing::Test
{
    TemporaryHome temp; // before the processor: it reads HOME while it is built
    // The presets folder the processor falls back to under the temporary home; the bank is
    // unpacked here when it is absent or empty.
    juce::File root = temp.fallbackPresets();

    /** Built after the fixture's home folder is in place, so it unpacks into root. */
    static std::unique_ptr<KivCore> makeCoreInThisHome()
    {
        // Seeding the shared random source first makes each new processor start in the same state.
        KivRandom::seed (1234);
        auto core = std::make_unique<KivCore>();
        core->setNonRealtime (true);
        return core;
    }

    // Sorted preset files; index i here is what program change i and the arrow steps select.
    juce::Array<juce::File> presetList() { return findPresetFiles (root, "plumora"); }

    int bankEntries()
    {
        // Counts the entries of the embedded factory bank; if parsing fails it returns -1, which
        // no file count can match.
        auto bank = juce::parseXML (juce::String::fromUTF8 (FactoryBank::data(), FactoryBank::size()));
        return bank != nullptr ? bank->getNumChildElements() : -1;
    }

    static void sendProgramChanges (KivCore& core, std::initializer_list<int> programs)
    {
        Timeline events;
        int position = 0;
        // Puts each program change one sample after the last, so several changes in one block run
        // in order and the last one decides.
        for (auto program : programs)
            events.push_back ({ position++, juce::MidiMessage::programChange (1, program) });
        render (core, events, 256, 256);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (120); // the hand-over timer and the async update
    }

    static void press (KivCore& core, const juce::String& arrow)
    {
        // A press is a rise to 1 followed by a return to 0; a rise is what triggers the step, so
        // the button must be released before the next press.
        setParameter (core, arrow, 1.0f);
        setParameter (core, arrow, 0.0f);
    }

    static void writePreset (const juce::File& file, const juce::String& programName, float cutoff)
    {
        file.getParentDirectory().createDirectory();
        // A minimal version-8 document with one program; only the cutoff varies, so a test can
        // tell which file was loaded.
        file.replaceWithText ("<kiv curprogram=\"0\" version=\"8\"><programs><program programname=\"" + programName
                              + "\" filtercutoff=\"" + juce::String (cutoff) + "\"/></programs></kiv>");
    }
};
} // namespace

TEST_F (PresetSelectionTest, AFreshHomeGetsTheBankAndStartsWithDefault)
{
    auto core = makeCoreInThisHome();

    // A fresh home gets exactly one file per bank entry.
    EXPECT_EQ (presetList().size(), bankEntries());
    EXPECT_EQ (core->getParams().programName.get(), "Default");
    // The start-up program is Default.plumora at the top of root, and the directory is reported
    // with a trailing separator.
    EXPECT_EQ (core->getCurrentPresetPath(), root.getChildFile ("Default.plumora").getFullPathName());
    EXPECT_EQ (core->getPresetsDirectory(), juce::File::addTrailingSeparator (root.getFullPathName()));

    // The document's values are in force, not the layout's defaults.
    auto document = juce::parseXML (root.getChildFile ("Default.plumora"));
    ASSERT_NE (document, nullptr);
    const auto* program = document->getChildByName ("programs")->getChildByName ("program");
    EXPECT_NEAR (core->getParams().getParameterValue (ParameterIds::filtercutoff),
                 program->getDoubleAttribute (ParameterIds::filtercutoff), 1.0e-6);
    // Besides matching the file, the value must differ from 1, so a value left untouched by
    // loading cannot pass.
    EXPECT_NE (core->getParams().getParameterValue (ParameterIds::filtercutoff), 1.0f);
}

TEST_F (PresetSelectionTest, TheStartupPresetIsFoundWhateverTheCaseOfItsName)
{
    writePreset (root.getChildFile ("Bank/Other.plumora"), "Other", 0.2f);
    writePreset (root.getChildFile ("DEFAULT.PLUMORA"), "Mine", 0.3f);

    auto core = makeCoreInThisHome();
    // The program name comes from the file name, not from the document's programname attribute
    // "Mine", and the 0.3 cutoff shows this file was the one read.
    EXPECT_EQ (core->getParams().programName.get(), "DEFAULT");
    EXPECT_NEAR (core->getParams().getParameterValue (ParameterIds::filtercutoff), 0.3f, 1.0e-6);
    EXPECT_FALSE (root.getChildFile ("Default Stereo.plumora").exists()); // a folder with a subfolder is not unpacked into
}

TEST_F (PresetSelectionTest, WithoutADefaultPresetNothingIsLoaded)
{
    writePreset (root.getChildFile ("Bank/Other.plumora"), "Other", 0.2f);

    auto core = makeCoreInThisHome();
    // With no default file, the program keeps its built-in name and no preset path is set.
    EXPECT_EQ (core->getParams().programName.get(), "Startup");
    EXPECT_TRUE (core->getCurrentPresetPath().isEmpty());
}

TEST_F (PresetSelectionTest, AnEditedFactoryPresetIsNeverOverwritten)
{
    // The processor is thrown away at once; building it is enough to unpack the bank.
    makeCoreInThisHome();
    const auto edited = root.getChildFile ("Lumora Classics/Bass/Acid Squelch.plumora");
    ASSERT_TRUE (edited.existsAsFile());
    writePreset (edited, "My Acid", 0.9f);
    const auto before = edited.loadFileAsString();

    makeCoreInThisHome();
    // A second start-up must leave a bank file that already exists exactly as the user saved it.
    EXPECT_EQ (edited.loadFileAsString(), before);
}

TEST_F (PresetSelectionTest, ProgramChangesSelectFilesOnlyWhenEnabled)
{
    auto core = makeCoreInThisHome();
    const auto files = presetList();
    const auto startPath = core->getCurrentPresetPath();

    sendProgramChanges (*core, { 0 });
    EXPECT_EQ (core->getCurrentPresetPath(), startPath) << "disabled until the settings say otherwise";

    core->getProperties().setProgramChangesDisabled (false);

    sendProgramChanges (*core, { 0 });
    // With program changes on, program 0 selects the first sorted file, and the program is named
    // after that file.
    EXPECT_EQ (core->getCurrentPresetPath(), files[0].getFullPathName());
    EXPECT_EQ (core->getParams().programName.get(), files[0].getFileNameWithoutExtension());

    sendProgramChanges (*core, { 3, 5 });
    EXPECT_EQ (core->getCurrentPresetPath(), files[5].getFullPathName());

    // files.size() is one past the last index, so it selects nothing and the previous selection
    // stays.
    sendProgramChanges (*core, { files.size() });
    EXPECT_EQ (core->getCurrentPresetPath(), files[5].getFullPathName());

    core->getProperties().setProgramChangesDisabled (true);
    // Turning program changes off again makes later ones have no effect.
    sendProgramChanges (*core, { 1 });
    EXPECT_EQ (core->getCurrentPresetPath(), files[5].getFullPathName());
}

TEST_F (PresetSelectionTest, PresetArrowsStepThroughTheSortedListAndStopAtTheEnds)
{
    auto core = makeCoreInThisHome();
    const auto files = presetList();
    const auto start = files.indexOf (juce::File (core->getCurrentPresetPath()));
    ASSERT_GE (start, 0);
    // There must be a file after the start one, so that an up step can be seen to move.
    ASSERT_LT (start + 1, files.size());

    press (*core, ParameterIds::presetup);
    EXPECT_EQ (core->getCurrentPresetPath(), files[start + 1].getFullPathName());
    EXPECT_EQ (core->getParams().programName.get(), files[start + 1].getFileNameWithoutExtension());
    press (*core, ParameterIds::presetdown);
    EXPECT_EQ (core->getCurrentPresetPath(), files[start].getFullPathName());

    // Starting from the last file, an up step has nowhere to go and stays on that file.
    core->loadPresetByIndex (files.size() - 1, *core);
    press (*core, ParameterIds::presetup);
    EXPECT_EQ (core->getCurrentPresetPath(), files.getLast().getFullPathName());

    // Likewise, a down step from the first file stays on the first file.
    core->loadPresetByIndex (0, *core);
    press (*core, ParameterIds::presetdown);
    EXPECT_EQ (core->getCurrentPresetPath(), files[0].getFullPathName());
}

TEST_F (PresetSelectionTest, LoadingIsIgnoredDuringMidiLearnAndTextThatIsNoProgramChangesNothing)
{
    auto core = makeCoreInThisHome();
    auto& params = core->getParams();
    const auto path = core->getCurrentPresetPath();
    const auto cutoff = params.getParameterValue (ParameterIds::filtercutoff);
    const auto other = root.getChildFile ("Lumora Classics/Pad/Glass Pad.plumora");

    // While MIDI learn is on, a load must change neither the path nor any value.
    params.midiMap.learnEnabled = true;
    core->loadPreset (other.loadFileAsString(), other.getFullPathName(), "Glass Pad");
    EXPECT_EQ (core->getCurrentPresetPath(), path);
    EXPECT_EQ (params.getParameterValue (ParameterIds::filtercutoff), cutoff);
    params.midiMap.learnEnabled = false;

    // The texts are not XML, a root that is not kiv, an unclosed document, and a document followed
    // by a second element; each must be refused as a whole.
    for (auto* text : { "this is { not xml", "<programs/>", "<kiv><programs>",
                        "<kiv version=\"8\"><programs><program filtercutoff=\"0.1\"/></programs></kiv><x/>" })
    {
        core->loadPreset (text, "/elsewhere/broken.plumora", "broken");
        EXPECT_EQ (core->getCurrentPresetPath(), path) << text;
        EXPECT_EQ (params.getParameterValue (ParameterIds::filtercutoff), cutoff) << text;
        EXPECT_EQ (params.programName.get(), "Default") << text;
        // The error names the path it was given, so the message can point at the file.
        EXPECT_TRUE (core->getLastLoadError().contains ("broken.plumora")) << core->getLastLoadError();
    }

    core->loadPreset (other.loadFileAsString(), other.getFullPathName(), "Glass Pad");
    EXPECT_EQ (core->getCurrentPresetPath(), other.getFullPathName());
    // A good load after the refusals clears the last error.
    EXPECT_TRUE (core->getLastLoadError().isEmpty());
}

TEST_F (PresetSelectionTest, BadPresetFilesAreRefusedWithoutHangingStartUpAndSteppingPassesThem)
{
    // JUCE's own reader never returns from the first (well-formed, so taken here); it reads past the
    // end of the others' text.
    const char* const bad[] = { "<kiv version=\"8\"><programs>x<?p?>y</programs></kiv>",
                                "<kiv version=\"8\"><programs><program programname=\"\xe4\xe4\"/></programs></kiv>",
                                "<kiv version=\"8\"><programs><program/></progra\xff\xff\xff\xff" };
    writePreset (root.getChildFile ("A/1 Good.plumora"), "One", 0.2f);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (root.getChildFile ("A/2 Bad " + juce::String (i) + ".plumora").replaceWithData (bad[i], std::strlen (bad[i])));
    {
        juce::FileOutputStream huge (root.getChildFile ("A/3 Huge.plumora"));
        ASSERT_TRUE (huge.openedOk());
        // Seeking to 5 MiB and writing one byte makes a file one byte over 5 MiB without writing
        // the bytes before it.
        huge.setPosition (5 * 1024 * 1024);
        huge.writeByte (' ');
    }
    writePreset (root.getChildFile ("A/4 Good.plumora"), "Four", 0.4f);
    // JUCE's reader would hang on this default before reaching its last byte.
    const char* const hanging = "<kiv version=\"8\"><programs><program programname=\"Hang\">x<?p?>y</program></programs></kiv>\xff";
    ASSERT_TRUE (root.getChildFile ("Default.plumora").replaceWithData (hanging, std::strlen (hanging)));

    auto core = makeCoreInThisHome();
    // The bad default is refused, so the layout's values and the built-in name remain, and no path
    // is set.
    EXPECT_EQ (core->getParams().programName.get(), "Startup") << "a bad default leaves the layout's values";
    EXPECT_TRUE (core->getCurrentPresetPath().isEmpty());
    EXPECT_TRUE (core->getLastLoadError().contains ("Default.plumora")) << core->getLastLoadError();

    const auto first = root.getChildFile ("A/1 Good.plumora");
    ASSERT_TRUE (loadPresetFile (first, *core));
    press (*core, ParameterIds::presetup);
    EXPECT_EQ (core->getCurrentPresetPath(), root.getChildFile ("A/2 Bad 0.plumora").getFullPathName())
        << "well-formed, so taken";
    press (*core, ParameterIds::presetup);
    // The second up step passes over Bad 1, Bad 2 and Huge, which are refused, and lands on 4
    // Good, whose 0.4 cutoff then holds.
    EXPECT_EQ (core->getCurrentPresetPath(), root.getChildFile ("A/4 Good.plumora").getFullPathName());
    EXPECT_NEAR (core->getParams().getParameterValue (ParameterIds::filtercutoff), 0.4f, 1.0e-6);
    press (*core, ParameterIds::presetdown);
    // A down step from 4 Good skips the same refused files in reverse.
    EXPECT_EQ (core->getCurrentPresetPath(), root.getChildFile ("A/2 Bad 0.plumora").getFullPathName());

    ASSERT_TRUE (loadPresetFile (first, *core));
    for (int i = 1; i < 3; ++i)
    {
        EXPECT_FALSE (loadPresetFile (root.getChildFile ("A/2 Bad " + juce::String (i) + ".plumora"), *core));
        EXPECT_EQ (core->getCurrentPresetPath(), first.getFullPathName());
        // A refused file leaves the earlier program in place; its name, "1 Good", comes from its
        // file name.
        EXPECT_EQ (core->getParams().programName.get(), "1 Good");
        EXPECT_TRUE (core->getLastLoadError().contains ("UTF-8")) << core->getLastLoadError();
    }
    EXPECT_FALSE (loadPresetFile (root.getChildFile ("A/3 Huge.plumora"), *core));
    // The oversized file is refused for its size before any parsing.
    EXPECT_TRUE (core->getLastLoadError().contains ("larger than")) << core->getLastLoadError();
}

TEST_F (PresetSelectionTest, EveryFactoryPresetPlaysChordsBelowFullScale)
{
    auto core = makeCoreInThisHome();

    for (const double rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        // A short phrase of full chords, with the release heard out. It starts after a moment of
        // silence, once the volume has glided from the previous preset's to this one's.
        Timeline phrase;
        // One step is 0.2 s, for example 8820 samples at 44100 Hz. Each chord starts at position,
        // is released three steps later, and the next chord follows four steps after it.
        const auto step = (int) (rate * 0.2);
        int position = step;
        const std::vector<std::vector<int>> chords{ { 48, 55, 60, 64 }, { 53, 60, 65, 69, 72 }, { 43, 55, 62, 67, 71 } };
        for (const auto& chord : chords)
        {
            for (int note : chord)
                phrase.push_back ({ position, juce::MidiMessage::noteOn (1, note, (juce::uint8) 110) });
            for (int note : chord)
                phrase.push_back ({ position + step * 3, juce::MidiMessage::noteOff (1, note) });
            position += step * 4;
        }

        for (const auto& file : presetList())
        {
            SCOPED_TRACE (file.getRelativePathFrom (root));

            // The first-sample check runs at one rate only, since it builds a new processor for
            // every preset.
            if (rate == 44100.0)
            {
                // A note on the very first sample of a freshly loaded program, in an instance of its
                // own so no other program's tail can be what is heard.
                auto fresh = makeCoreInThisHome();
                ASSERT_TRUE (loadPresetFile (file, *fresh)) << fresh->getLastLoadError();
                const auto first = render (*fresh, { { 0, juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100) } }, step, 512, rate);
                EXPECT_GT (first.peak(), 0.001f) << "a note at sample 0 is heard";
            }

            ASSERT_TRUE (loadPresetFile (file, *core)) << core->getLastLoadError();
            core->releaseResources();

            // Measured from the first chord: the silence before it lets the previous preset's tail go.
            const auto out = render (*core, phrase, position + step * 2, 512, rate);
            EXPECT_TRUE (out.allFinite());
            // The peak is measured from the first chord on; a preset must be audible and stay
            // under 1.0 even with five-note chords.
            EXPECT_GT (out.peak (step), 0.01f) << "audible";
            EXPECT_LT (out.peak (step), 1.0f) << "chords stay below full scale";
        }
    }
}

TEST_F (PresetSelectionTest, AnImportedTuningMovesTheNoteItNames)
{
    auto core = makeCoreInThisHome();
    // Turning the sub-oscillator off and setting the cutoff to 0.8 leaves a signal whose pitch the
    // detector can measure.
    setParameter (*core, ParameterIds::dcosuboscenabled, 0.0f);
    setParameter (*core, ParameterIds::filtercutoff, 0.8f);
    const double rate = 48000.0;
    const Timeline note{ { 0, juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100) } };

    auto pitchOfA = [&]
    {
        core->releaseResources();
        const auto out = render (*core, note, 24000, 512, rate);
        // The first 6000 samples, 0.125 s at 48 kHz, are left out so the note's start does not
        // affect the pitch reading.
        return pitchOf (out, 6000, 24000, rate);
    };

    EXPECT_NEAR (pitchOfA(), 440.0, 440.0 * 0.003);

    auto file = temp.scratch ("raised.tun");
    // A tuning file that gives note 69 an exact pitch.
    file.replaceWithText ("[Exact Tuning]\nnote 69=7000\n");
    ASSERT_TRUE (TuningFileImport::importTuning (juce::URL (file), core->getSynthEngine().getEngineState().tuningTable,
                                                 core->getProperties()));

    // The expected pitch is 440 × 2^(1/12) ≈ 466.16 Hz, with a tolerance of 0.3%.
    EXPECT_NEAR (pitchOfA(), 466.16, 466.16 * 0.003); // one semitone up, to a few cents
}

TEST_F (PresetSelectionTest, OlderFactoryEntriesAreConvertedWhenLoaded)
{
    auto core = makeCoreInThisHome();
    const auto old = root.getChildFile ("Heritage/Arp/Old Synced Arp.plumora");
    ASSERT_TRUE (old.existsAsFile());
    // Confirms the factory entry really uses the old version-4 format before the test relies on
    // conversion.
    ASSERT_EQ (juce::parseXML (old)->getIntAttribute ("version"), 4);

    core->loadPreset (old.loadFileAsString(), old.getFullPathName(), "Old Synced Arp");

    // Stored as 0.5 on the old twelve-step synced scale: step 5, six steps into today's scale.
    EXPECT_NEAR (core->getParams().getParameterValue (ParameterIds::arprate), 11.0f / 17.0f, 1.0e-6);
    EXPECT_EQ (core->getParams().programName.get(), "Old Synced Arp");
}

TEST_F (PresetSelectionTest, ALinkLoopInThePresetsFolderDoesNotHangStartUp)
{
    writePreset (root.getChildFile ("Bank/Other.plumora"), "Other", 0.2f);
    // The link sits inside Bank and points back at root, so walking the folder could loop forever.
    ASSERT_TRUE (root.createSymbolicLink (root.getChildFile ("Bank/again"), true));

    auto core = makeCoreInThisHome();
    // There is no default file, so start-up loads nothing, but it must still return.
    EXPECT_EQ (core->getParams().programName.get(), "Startup");

    core->loadPresetByIndex (0, *core);
    // Index 0 is found even though the loop is present, and the path ends with the one real
    // preset's name.
    EXPECT_TRUE (core->getCurrentPresetPath().endsWith ("Other.plumora"));
}

TEST_F (PresetSelectionTest, PresetLoadsPushTheMappedValuesToADir60OnlyWhenSwitchedOn)
{
    auto core = makeCoreInThisHome();
    auto ports = std::make_unique<FakeMidiOutputPorts>();
    auto& fake = *ports;
    fake.devices.add (juce::MidiDeviceInfo ("DIR-60 Port 1", "dir"));
    core->useMidiOutputPorts (std::move (ports), [&fake] (int ms)
                              { fake.advance (ms); });
    // Controllers 74 and 71 are mapped, so a push sends these two values.
    core->getParams().midiMap.setParameterId (74, ParameterIds::filtercutoff);
    core->getParams().midiMap.setParameterId (71, ParameterIds::filterresonance);

    auto waitForSends = [&] (size_t count)
    {
        // Polls in 5 ms slices for up to 400 of them, about 2 s, and stops as soon as enough
        // messages have been sent.
        for (int i = 0; i < 400 && fake.sentMessages().size() < count; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    };

    const auto pad = root.getChildFile ("Lumora Classics/Pad/Glass Pad.plumora");
    core->loadPreset (pad.loadFileAsString(), pad.getFullPathName(), "Glass Pad");
    juce::MessageManager::getInstance()->runDispatchLoopUntil (60);
    // While the setting is off, the port list is never read.
    EXPECT_EQ (fake.listingCount(), 0) << "switched off: the devices are not even listed";

    core->getProperties().setValue (ParameterIds::dir60, "1");
    core->loadPreset (pad.loadFileAsString(), pad.getFullPathName(), "Glass Pad");
    waitForSends (2);

    const auto sent = fake.sentMessages();
    ASSERT_EQ (sent.size(), 2u);
    auto expected = [&] (int cc, const juce::String& id)
    {
        // Rounds the normalised value to the 0 to 127 controller range; for example 0.5 gives
        // floor(64.0) = 64.
        const auto value = (int) std::floor (core->getParams().getParameterValue (id) * 127.0f + 0.5f);
        // 0xb0 is a controller change on MIDI channel 1, followed by the controller number and its
        // value.
        return std::vector<juce::uint8>{ 0xb0, (juce::uint8) cc, (juce::uint8) value };
    };
    EXPECT_EQ (sent[0].bytes, expected (71, ParameterIds::filterresonance));
    // Messages go out in rising controller order, 71 and then 74, not in the order the mappings
    // were set.
    EXPECT_EQ (sent[1].bytes, expected (74, ParameterIds::filtercutoff));

    // Nothing at all happens to a load while MIDI learn is on.
    core->getParams().midiMap.learnEnabled = true;
    core->loadPreset (pad.loadFileAsString(), pad.getFullPathName(), "Glass Pad");
    juce::MessageManager::getInstance()->runDispatchLoopUntil (60);
    // The count stays at 2, so the load made while learning sent nothing.
    EXPECT_EQ (fake.sentMessages().size(), 2u);
    core->getParams().midiMap.learnEnabled = false;

    // Controller 39 at full value asks for the same from the audio thread.
    render (*core, { { 0, juce::MidiMessage::controllerEvent (1, 39, 127) } }, 256, 256);
    waitForSends (4);
    // Two more messages, one per mapped controller, are sent for the audio-thread request.
    EXPECT_EQ (fake.sentMessages().size(), 4u);
}

TEST_F (PresetSelectionTest, TheAudioThreadSeesTheSettingsWithoutTouchingTheFile)
{
    auto core = makeCoreInThisHome();
    core->getProperties().setValue (ParameterIds::dir60, "1");
    // Setting the output value alone does not enable output while the separate MIDI output setting
    // is still off.
    EXPECT_FALSE (core->isMidiOutputEnabled()); // a fresh installation keeps MIDI output off

    core->getProperties().setMidiOutputDisabled (false);
    EXPECT_TRUE (core->isMidiOutputEnabled());

    // A controller-39 request from the audio thread neither allocates nor waits while another
    // thread holds the settings file's lock (as a save on the message thread does).
    long allocations = -1;
    juce::WaitableEvent done;
    auto& settingsLock = core->getProperties().getUserSettings().getLock();
    // The lock is held from this thread for the whole request, so any wait on it inside
    // sendToDir60 would stall the audio thread.
    settingsLock.enter();
    std::thread audio ([&]
                       {
        AllocationCounter::Scope scope;
        core->sendToDir60();
        allocations = scope.count();
        done.signal(); });
    // If the request blocked on the lock, done would not be signalled within 1 s.
    EXPECT_TRUE (done.wait (1000));
    settingsLock.exit();
    audio.join();
    // The allocation scope covers only the request, and it must count no heap allocation.
    EXPECT_EQ (allocations, 0);
}
