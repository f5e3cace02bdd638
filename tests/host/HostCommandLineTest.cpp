/*
 * Runs the built test host as a child process through HostRun and checks its exit codes, its
 * messages and the files it leaves behind. Each test builds its inputs in a fresh temporary folder
 * owned by the fixture: MIDI files from midiFile, edited presets and saved states. It then runs
 * the host with a command line and reads the WAV back through Rendered, or compares bytes. The
 * fixture's wav is where render writes unless a test repoints it, and tests delete it between runs
 * so each check sees only the latest render. Several tests render twice and compare: by block
 * size, offline against live, preset against restored state, or loud against quiet.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <unistd.h>

#include <juce_core/juce_core.h>

#include "host/HostRun.h"
#include "state/DocumentWriter.h"
#include "state/ProgramDocument.h"

// The test host's command line: what it cannot do as asked it refuses, naming the cause, and
// writes nothing; what it is told it does.
namespace
{
// Absolute path of one factory preset, used both as a --preset argument and as raw bytes for a
// file that is not a state.
const juce::String factoryPreset (juce::File (LUMORA_SOURCE_DIR).getChildFile ("resources/factory/Lumora Classics/Pad/Dark Drone.plumora").getFullPathName());

// The text's UTF-8 bytes without a terminating zero, so a file written from them holds exactly the
// text.
juce::MemoryBlock bytesOf (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

/** A one-track standard MIDI file at 480 ticks a quarter (120 bpm: 960 ticks a second), its events
    (tick, bytes) in the order given. */
juce::MemoryBlock midiFile (const std::vector<std::pair<int, std::vector<juce::uint8>>>& events)
{
    // The track body is built first because the track chunk's header needs its length.
    juce::MemoryOutputStream track;
    // Deltas are taken from the previous event, so ticks must not decrease; events sharing a tick
    // get a delta of 0.
    int last = 0;
    // Encodes a MIDI variable-length quantity: seven bits a byte, most significant group first,
    // the top bit set on every byte but the last. 480 splits into 3 and 96 and is written 0x83
    // 0x60; a delta of 0 still writes one byte because the loop is do-while.
    auto variableLength = [&track] (int value)
    {
        juce::uint8 bytes[4];
        int n = 0;
        do
            bytes[n++] = (juce::uint8) (value & 0x7f);
        while ((value >>= 7) != 0);
        while (n-- > 0)
            track.writeByte ((char) (bytes[n] | (n > 0 ? 0x80 : 0)));
    };
    for (const auto& [tick, bytes] : events)
    {
        variableLength (tick - last);
        last = tick;
        track.write (bytes.data(), bytes.size());
    }
    // A zero delta and the end-of-track meta event close the track, which the standard requires as
    // its last event.
    track.write ("\0\xff\x2f\0", 4);

    juce::MemoryOutputStream file;
    // Header chunk: length 6, format 0, one track, 480 ticks a quarter. With no tempo event a
    // reader takes the standard's default of 120 bpm, which gives 960 ticks a second.
    file.write ("MThd", 4);
    file.writeIntBigEndian (6);
    file.writeShortBigEndian (0);
    file.writeShortBigEndian (1);
    file.writeShortBigEndian (480);
    file.write ("MTrk", 4);
    // The length counts only the track's events, not the chunk's own eight header bytes.
    file.writeIntBigEndian ((int) track.getDataSize());
    file << track.getMemoryBlock();
    return file.getMemoryBlock();
}

// Each test gets its own temporary folder, created in SetUp and removed with everything in it in
// TearDown, so names like out.wav can repeat across tests.
struct HostCommandLineTest : public ::testing::Test
{
    juce::TemporaryFile folder;
    // Where render writes its WAV; a test may repoint it before rendering, as the unwritable-WAV
    // test does.
    juce::File wav;

    void SetUp() override
    {
        folder.getFile().createDirectory();
        wav = file ("out.wav");
    }
    void TearDown() override { folder.getFile().deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getFile().getChildFile (name); }

    // A failed write is reported, but the test goes on with the file as it is.
    juce::File fileWith (const juce::String& name, const juce::MemoryBlock& bytes) const
    {
        const auto f = file (name);
        EXPECT_TRUE (f.replaceWithData (bytes.getData(), bytes.getSize()));
        return f;
    }

    // Runs the host's state command, which writes the plug-in's state without rendering, and
    // returns the bytes; the file stays in the folder under the given name.
    juce::MemoryBlock stateOf (const char* plugin, const juce::String& name) const
    {
        const auto run = HostRun::of ({ "state", plugin, file (name).getFullPathName() });
        EXPECT_EQ (run.exitCode, 0) << run.output;
        juce::MemoryBlock bytes;
        file (name).loadFileAsData (bytes);
        return bytes;
    }

    // Arguments go command, plug-in, WAV, then options. Rows that need another output path build
    // their own arguments instead.
    HostRun render (const char* plugin, const juce::StringArray& options) const
    {
        juce::StringArray arguments{ "render", plugin, wav.getFullPathName() };
        arguments.addArray (options);
        return HostRun::of (arguments);
    }
};
} // namespace

TEST_F (HostCommandLineTest, RefusesWhatItCannotDoAsAskedAndSaysWhy)
{
    juce::MemoryBlock preset;
    ASSERT_TRUE (juce::File (factoryPreset).loadFileAsData (preset));
    // States written by each format's own state command, kept under new names so rows can feed one
    // format's state to the other.
    const auto vst3State = fileWith ("vst3.state", stateOf (LUMORA_VST3_PATH, "vst3-made.state"));
    const auto vst2State = fileWith ("vst2.state", stateOf (LUMORA_VST2_PATH, "vst2-made.state"));
    // Nineteen bytes, with the length given so the embedded zero bytes are kept; the host must
    // refuse it as a state.
    const auto garbage = fileWith ("garbage.state", juce::MemoryBlock ("CcnK\0\0\0\0FBChgarbage", 19));
    const auto empty = fileWith ("empty.state", {});
    // A preset's bytes offered as a state, which both formats must refuse through --state-in.
    const auto presetFile = fileWith ("preset.state", preset);

    // A well-formed document the plug-in takes without a word and keeps the program it has.
    const char noProgram[] = "<kiv version=\"8\"><programs/></kiv>";
    // Stored without a terminating zero, as strlen counts.
    const auto noProgramPreset = fileWith ("no-program.plumora", juce::MemoryBlock (noProgram, std::strlen (noProgram)));
    // The same empty-programs document wrapped as a VST3 host state, so the VST3 --state-in row
    // meets it where the preset rows meet it as a file.
    juce::XmlElement vst3NoProgram ("VST3PluginState");
    vst3NoProgram.createNewChildElement ("IComponent")
        ->addTextElement (ProgramDocument::wrapAsHostState (noProgram, std::strlen (noProgram)).toBase64Encoding());
    const auto noProgramState = fileWith ("no-program.state", DocumentWriter::hostStateOf (vst3NoProgram));

    // A VST2 bank of a later format version around a chunk the plug-in would take: the format layer
    // refuses it once it is handed over, and only reading the plug-in's state back tells.
    ASSERT_EQ (render (LUMORA_VST2_PATH, { "--offline", "--seconds", "0.05", "--preset", factoryPreset, "--state-out", file ("drone.state").getFullPathName() }).exitCode, 0);
    // Starts from the state the host just wrote from the factory preset and changes one byte, so
    // everything else about the bank stays as the plug-in wrote it.
    juce::MemoryBlock laterBank;
    ASSERT_TRUE (file ("drone.state").loadFileAsData (laterBank));
    // At least 17 bytes are needed so that index 15 below lies inside the block.
    ASSERT_GT (laterBank.getSize(), 16u);
    static_cast<char*> (laterBank.getData())[15] = 2;
    const auto refusedOnceHandedOver = fileWith ("later-bank.state", laterBank);

    // Outputs that are another output or an input, by whatever path.
    const auto midi = fileWith ("phrase.mid", midiFile ({ { 0, { 0x90, 60, 100 } }, { 480, { 0x80, 60, 64 } } }));
    // A copy of the VST2 plug-in plus a hard link to it: one file under two names, which only a
    // comparison of file identity, not of path text, shows to be the same.
    const auto pluginCopy = file ("copy.so");
    ASSERT_TRUE (juce::File (LUMORA_VST2_PATH).copyFileTo (pluginCopy));
    ASSERT_EQ (::link (pluginCopy.getFullPathName().toRawUTF8(), file ("hard-link.so").getFullPathName().toRawUTF8()), 0);
    // The link is made before any WAV exists, so the host must recognise it as the output even
    // though it resolves to no file yet.
    ASSERT_TRUE (wav.createSymbolicLink (file ("link.wav"), true)); // leads nowhere until the WAV is there
    // The output path spelled with a ./ component.
    const auto viaDot = folder.getFile().getFullPathName() + "/./out.wav";

    // One refused command line. In this table exit code 2 goes with rows refused on their
    // arguments alone, and 1 with rows whose named files are opened and found wanting. named is a
    // substring the output must contain.
    struct Case
    {
        juce::String plugin;
        juce::StringArray options;
        int exitCode;
        const char* named; // what the message must name
        // Empty means the fixture's wav; rows set it to make the output collide with an input or
        // land inside a bundle.
        juce::String out = {}; // the WAV output when not the usual one
    };
    // Numbers worth tracing: 3000 s at 768000 Hz is 2,304,000,000 samples, more than a signed
    // 32-bit int holds. 0.00001 s at the 48 kHz default, as the 4800-sample render below implies,
    // is 0.48 samples, nearest 0. 99999999999 also overflows a 32-bit block size. --rate takes
    // only plain whole numbers: 4.41e4 is refused though it equals 44100.
    const Case cases[] = {
        { LUMORA_VST2_PATH, { "--seconds", "nan" }, 2, "--seconds" },
        { LUMORA_VST2_PATH, { "--rate", "nan" }, 2, "--rate" },
        { LUMORA_VST2_PATH, { "--rate", "inf" }, 2, "--rate" },
        { LUMORA_VST2_PATH, { "--rate", "44100.5" }, 2, "--rate" },
        { LUMORA_VST2_PATH, { "--rate", "4.41e4" }, 2, "--rate" },
        { LUMORA_VST2_PATH, { "--seconds", "3000", "--rate", "768000" }, 2, "--seconds" },
        { LUMORA_VST2_PATH, { "--seconds", "2abc" }, 2, "--seconds" },
        { LUMORA_VST2_PATH, { "--seconds", "0" }, 2, "--seconds" },
        { LUMORA_VST2_PATH, { "--seconds", "0.00001" }, 2, "is 0 samples, less than one" },
        { LUMORA_VST2_PATH, { "--block", "0" }, 2, "--block" },
        { LUMORA_VST2_PATH, { "--block", "1.5" }, 2, "--block" },
        { LUMORA_VST2_PATH, { "--block", "99999999999" }, 2, "--block" },
        { LUMORA_VST2_PATH, { "--tempo", "0" }, 2, "--tempo" },
        { LUMORA_VST2_PATH, { "--tempo", "-120" }, 2, "--tempo" },
        { LUMORA_VST2_PATH, { "--tempo", "nan" }, 2, "--tempo" },
        { LUMORA_VST2_PATH, { "--seconds" }, 2, "--seconds" },
        { LUMORA_VST2_PATH, { "--midi", "" }, 2, "--midi" },
        { LUMORA_VST2_PATH, { "--sec", "2" }, 2, "--sec" },
        { LUMORA_VST2_PATH, { "--seconds=2" }, 2, "--seconds=2" },
        { LUMORA_VST2_PATH, { "--seconds", "2", "stray" }, 2, "stray" },
        { LUMORA_VST2_PATH, { "--preset", factoryPreset, "--state-in", vst2State.getFullPathName() }, 2, "--preset and --state-in" },
        { LUMORA_VST2_PATH, { "--state-out", wav.getFullPathName() }, 2, "--state-out are one file" },
        { LUMORA_VST2_PATH, { "--state-out", viaDot }, 2, "--state-out are one file" },
        { LUMORA_VST2_PATH, { "--state-out", file ("link.wav").getFullPathName() }, 2, "--state-out are one file" },
        { LUMORA_VST2_PATH, { "--state-in", vst2State.getFullPathName(), "--state-out", vst2State.getFullPathName() }, 2, "--state-out and --state-in are one file" },
        { LUMORA_VST2_PATH, { "--midi", midi.getFullPathName() }, 2, "<out.wav> and --midi are one file", midi.getFullPathName() },
        { LUMORA_VST2_PATH, { "--preset", presetFile.getFullPathName() }, 2, "<out.wav> and --preset are one file", presetFile.getFullPathName() },
        { pluginCopy.getFullPathName(), { "--state-out", file ("hard-link.so").getFullPathName() }, 2, "--state-out and <plugin> are one file" },
        { LUMORA_VST3_PATH, {}, 2, "<out.wav> lies inside <plugin>", juce::String (LUMORA_VST3_PATH) + "/Contents/out.wav" },
        { LUMORA_VST2_PATH, { "--state-in", garbage.getFullPathName() }, 1, "--state-in" },
        { LUMORA_VST2_PATH, { "--state-in", empty.getFullPathName() }, 1, "--state-in" },
        { LUMORA_VST2_PATH, { "--state-in", presetFile.getFullPathName() }, 1, "--state-in" },
        { LUMORA_VST2_PATH, { "--state-in", vst3State.getFullPathName() }, 1, "--state-in" },
        { LUMORA_VST3_PATH, { "--state-in", vst2State.getFullPathName() }, 1, "--state-in" },
        { LUMORA_VST3_PATH, { "--state-in", presetFile.getFullPathName() }, 1, "--state-in" },
        { LUMORA_VST2_PATH, { "--state-in", refusedOnceHandedOver.getFullPathName() }, 1, "did not take" },
        { LUMORA_VST3_PATH, { "--preset", noProgramPreset.getFullPathName() }, 1, "holds no program" },
        { LUMORA_VST2_PATH, { "--preset", noProgramPreset.getFullPathName() }, 1, "holds no program" },
        { LUMORA_VST2_PATH, { "--preset", "Warm Analog Pad" }, 1, "Warm Analog Pad: no such file\n--preset takes a preset file's path, not a preset's name: the factory presets are in resources/factory/" },
        { LUMORA_VST3_PATH, { "--state-in", noProgramState.getFullPathName() }, 1, "holds no program" },
    };

    // What every row may read: none of it may change, whatever the row does.
    wav.deleteFile();
    // Every file in the folder is snapshotted after the WAV is removed, so the plug-in copy, its
    // hard link and the saved states are all checked byte for byte after each row.
    std::map<juce::String, juce::MemoryBlock> inputs;
    for (const auto& f : folder.getFile().findChildFiles (juce::File::findFiles, false))
        f.loadFileAsData (inputs[f.getFullPathName()]);

    for (const auto& c : cases)
    {
        // The label shows the options and any overridden output, so a failing row can be told from
        // the rest.
        const auto label = c.options.joinIntoString (" ") + " > " + c.out;
        wav.deleteFile(); // each row starts without a WAV
        juce::StringArray arguments{ "render", c.plugin, c.out.isNotEmpty() ? c.out : wav.getFullPathName() };
        arguments.addArray (c.options);
        const auto run = HostRun::of (arguments);
        EXPECT_EQ (run.exitCode, c.exitCode) << label << ": " << run.output;
        EXPECT_TRUE (run.output.contains (c.named)) << label << ": " << run.output;
        // No refused row may leave a WAV at the usual path, even rows whose output lies elsewhere.
        EXPECT_FALSE (wav.exists()) << label;
        // Nor may anything be written inside the VST3 bundle by the row that points there.
        EXPECT_FALSE (juce::File (juce::String (LUMORA_VST3_PATH) + "/Contents/out.wav").exists()) << label;
        // Inputs must be unchanged, including files a row names as --state-out or as its WAV.
        for (const auto& [path, bytes] : inputs)
        {
            juce::MemoryBlock now;
            juce::File (path).loadFileAsData (now);
            EXPECT_TRUE (now == bytes) << label << " changed " << path;
        }
    }

    // Options render alone takes are not quietly dropped by the other commands.
    const auto info = HostRun::of ({ "info", LUMORA_VST2_PATH, "--seconds", "2" });
    // info refuses a render-only option as an argument error, exit 2, rather than ignoring it.
    EXPECT_EQ (info.exitCode, 2) << info.output;
    EXPECT_TRUE (info.output.contains ("--seconds")) << info.output;

    // `state` writes no file over the plug-in it saves.
    const auto onItself = HostRun::of ({ "state", pluginCopy.getFullPathName(), pluginCopy.getFullPathName() });
    EXPECT_EQ (onItself.exitCode, 2) << onItself.output;
    EXPECT_TRUE (onItself.output.contains ("<out-file> and <plugin> are one file")) << onItself.output;
    // Compared with the bytes snapshotted before the table, showing that the refused command left
    // the plug-in file alone.
    juce::MemoryBlock copy;
    pluginCopy.loadFileAsData (copy);
    EXPECT_TRUE (copy == inputs[pluginCopy.getFullPathName()]);
}

TEST_F (HostCommandLineTest, SaysWhatItDidAndOnlyItsOwnMessages)
{
    // Help in either spelling succeeds and prints usage first, with no command or plug-in given.
    for (const auto* help : { "--help", "-h" })
    {
        const auto run = HostRun::of ({ help });
        EXPECT_EQ (run.exitCode, 0) << help << ": " << run.output;
        EXPECT_TRUE (run.output.startsWith ("usage:")) << help << ": " << run.output;
    }

    const auto state = file ("default.state");
    const auto saved = HostRun::of ({ "state", LUMORA_VST2_PATH, state.getFullPathName() });
    EXPECT_EQ (saved.exitCode, 0) << saved.output;
    // The whole output must be this one line. The size is read from the file the run wrote, so any
    // other line on stdout or stderr breaks the match.
    EXPECT_EQ (saved.output, "wrote " + state.getFullPathName() + ": the plug-in's state, " + juce::String (state.getSize()) + " bytes\n");

    // What a render says of its WAV: the nearest whole number of samples to its length (2.2 s at
    // 48 kHz is 105600, though the product in floating point lies a hair above it), and silence as
    // silence.
    const auto noNotes = fileWith ("no-notes.mid", midiFile ({}));
    struct Said
    {
        juce::StringArray options;
        int samples;
        const char* said; // after "wrote <out.wav>: "
    };
    // 2.2 × 48000 is 105600 once rounded to the nearest sample. The second row takes the default
    // rate, so 0.1 s gives 4800 samples, and a MIDI file with no events must be reported as
    // silent.
    const Said renders[] = {
        { { "--seconds", "2.2", "--rate", "48000" }, 105600, "105600 samples, peak " },
        { { "--seconds", "0.1", "--midi", noNotes.getFullPathName() }, 4800, "4800 samples, silent (every sample is 0)\n" },
    };
    for (const auto& r : renders)
    {
        const auto label = r.options.joinIntoString (" ");
        wav.deleteFile();
        auto options = r.options;
        // Each row renders offline; the rows above list only what differs.
        options.add ("--offline");
        const auto run = render (LUMORA_VST2_PATH, options);
        EXPECT_EQ (run.exitCode, 0) << label << ": " << run.output;
        EXPECT_TRUE (run.output.contains ("wrote " + wav.getFullPathName() + ": " + r.said)) << label << ": " << run.output;
        // The sample count comes from the WAV itself, so the message and the file must agree.
        EXPECT_EQ (Rendered::of (wav).audio.getNumSamples(), r.samples) << label;
    }

    // A VST2 load: JUCE's hosting code says what it attempts, but not on the host's output.
    const auto info = HostRun::of ({ "info", LUMORA_VST2_PATH });
    // Output must begin with the host's own first line: whatever the hosting code prints while
    // loading must not reach the captured streams.
    EXPECT_EQ (info.exitCode, 0) << info.output;
    EXPECT_TRUE (info.output.startsWith ("name: ")) << info.output;

    // A renamed bundle: the host names the module it looked for.
    const auto renamed = file ("Renamed.vst3");
    // The bundle is renamed but its module file inside keeps its name. The host derives the module
    // path from the bundle's name, as the expected Renamed.so shows, so it finds nothing and exits
    // 1, naming the path it tried.
    ASSERT_TRUE (juce::File (LUMORA_VST3_PATH).copyDirectoryTo (renamed));
    const auto missing = HostRun::of ({ "info", renamed.getFullPathName() });
    EXPECT_EQ (missing.exitCode, 1) << missing.output;
    EXPECT_TRUE (missing.output.contains ("Renamed.vst3/Contents/")) << missing.output;
    EXPECT_TRUE (missing.output.contains ("-linux/Renamed.so")) << missing.output;
}

TEST_F (HostCommandLineTest, ClippedSamplesAreCountedAndTheWavStillWritten)
{
    // Twelve notes at full velocity with the volume and unison at the top go well beyond full scale.
    juce::MemoryBlock preset;
    ASSERT_TRUE (juce::File (LUMORA_SOURCE_DIR).getChildFile ("resources/factory/Default Stereo.plumora").loadFileAsData (preset));
    // The preset is edited as text with exact attribute strings; replace leaves the text unchanged
    // if a string is absent, and then the preset stays at its usual level.
    const auto loud = fileWith ("loud.plumora", bytesOf (preset.toString().replace (" volume=\"0.646\"", " volume=\"1.0\"")
                                                             .replace ("unisonovoices=\"0.2\"", "unisonovoices=\"1.0\"")));
    std::vector<std::pair<int, std::vector<juce::uint8>>> chord;
    // Twelve note-ons on tick 0 at velocity 127 and no note-offs, so all of them sound through the
    // half second.
    for (int note : { 36, 43, 48, 52, 55, 60, 64, 67, 72, 76, 79, 84 })
        chord.push_back ({ 0, { 0x90, (juce::uint8) note, 127 } });
    const auto midi = fileWith ("chord.mid", midiFile (chord));

    const auto loudRun = render (LUMORA_VST3_PATH, { "--offline", "--seconds", "0.5", "--preset", loud.getFullPathName(), "--midi", midi.getFullPathName() });
    EXPECT_EQ (loudRun.exitCode, 0) << loudRun.output;
    const auto audio = Rendered::of (wav);
    // 0.5 s at the 48 kHz default is 24000 samples.
    ASSERT_EQ (audio.audio.getNumSamples(), 24000);
    // A peak near 1 shows the file reached full scale; the count below must still be positive.
    EXPECT_GE (audio.peak (0.0, 0.5), 0.99f) << "held at full scale";
    // The host counts from what the plug-in gave, before the WAV cut it.
    const auto counted = loudRun.output.fromFirstOccurrenceOf ("clipped: ", false, false).getLargeIntValue();
    EXPECT_GT (counted, 0) << loudRun.output;
    EXPECT_TRUE (loudRun.output.contains (" samples (all channels) lie beyond full scale, peak +")) << loudRun.output;

    wav.deleteFile();
    // The same chord without the loud preset stays within full scale, so no clipping line may
    // appear.
    const auto quiet = render (LUMORA_VST3_PATH, { "--offline", "--seconds", "0.5", "--midi", midi.getFullPathName() });
    EXPECT_EQ (quiet.exitCode, 0) << quiet.output;
    EXPECT_FALSE (quiet.output.contains ("clipped")) << quiet.output;
}

TEST_F (HostCommandLineTest, ANoteBegunAndEndedOnOneTickEnds)
{
    // Note 60 begins and ends on tick 0, as the file has it; note 64 plays from 0.25 to 0.35 s.
    const auto midi = fileWith ("zero.mid", midiFile ({ { 0, { 0x90, 60, 100 } },
                                                         { 0, { 0x80, 60, 64 } },
                                                         { 240, { 0x90, 64, 100 } },
                                                         { 336, { 0x80, 64, 64 } } }));
    // At 960 ticks a second, 240 is 0.25 s and 336 is 0.35 s. If note 60 were left sounding, the
    // last 0.3 s would not be silent; the tick-0 note-off must therefore act after its note-on.
    const auto run = render (LUMORA_VST3_PATH, { "--offline", "--seconds", "1.5", "--midi", midi.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto audio = Rendered::of (wav);
    EXPECT_GT (audio.peak (0.25, 0.35), 0.01f) << "the file is read";
    EXPECT_LT (audio.peak (1.2, 1.5), 1.0e-5f) << "no note sounds on";
}

TEST_F (HostCommandLineTest, ControllersInsideABlockActOnTheirOwnSample)
{
    // A note held by the pedal, the pedal lifted and pressed again 10 ms later, the wheels moved,
    // pressure and All Notes Off, each inside a block: renders at any block size are alike.
    const auto midi = fileWith ("controllers.mid", midiFile ({ { 0, { 0x90, 57, 100 } },
                                                                { 101, { 0xb0, 64, 127 } },
                                                                { 203, { 0x80, 57, 64 } },
                                                                { 250, { 0x90, 64, 100 } },
                                                                { 307, { 0xe0, 0x7f, 0x7f } },
                                                                { 413, { 0xb0, 1, 127 } },
                                                                { 517, { 0xb0, 64, 0 } },
                                                                { 527, { 0xb0, 64, 127 } },
                                                                { 601, { 0xd0, 90 } },
                                                                { 733, { 0xe0, 0x00, 0x40 } },
                                                                { 811, { 0xb0, 1, 0 } },
                                                                { 907, { 0xb0, 123, 0 } } }));
    // Each tick is 50 samples at 48 kHz. Tick 101 is sample 5050, 954 samples into the second 4096
    // block. The pedal lift and press at ticks 517 and 527 are samples 25850 and 26350, both
    // inside the seventh 4096 block but in different 64-sample blocks.
    for (const char* plugin : { LUMORA_VST3_PATH, LUMORA_VST2_PATH })
    {
        SCOPED_TRACE (plugin);
        // The first render, at 64, is kept as the reference; the 4096 render is compared with it.
        std::optional<Rendered> reference;
        for (const char* block : { "64", "4096" })
        {
            wav.deleteFile();
            const auto run = render (plugin, { "--offline", "--seconds", "1.2", "--block", block, "--midi", midi.getFullPathName() });
            ASSERT_EQ (run.exitCode, 0) << run.output;
            auto audio = Rendered::of (wav);
            if (! reference)
            {
                // All Notes Off is at tick 907, about 0.945 s, so this window ends just before it.
                EXPECT_GT (audio.peak (0.9, 0.94), 0.01f) << "the pedal holds the notes until All Notes Off";
                reference = std::move (audio);
                continue;
            }
            float largest = 0.0f;
            // An event applied at its block's start rather than its own sample would show here as
            // a difference far above the limit.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < audio.audio.getNumSamples(); ++i)
                    largest = std::max (largest, std::abs (audio.audio.getSample (ch, i) - reference->audio.getSample (ch, i)));
            EXPECT_LT (largest, 1.0e-5f) << "blocks of " << block << " against 64";
        }
    }
}

TEST_F (HostCommandLineTest, LiveBendsAreHeardAtTheirTimes)
{
    // A4 from the start, the wheel up at 0.25 s, back at 0.5 s and up again at 0.75 s. Offline the
    // plug-in applies each bend at its sample; live its message thread does, within a timer period
    // and a block or two, as in a DAW playing live.
    const double bends[] = { 0.25, 0.5, 0.75 };
    // Ticks 240, 480 and 720 are 0.25, 0.5 and 0.75 s. 0x7f 0x7f is the wheel fully up and 0x00
    // 0x40 its centre.
    const auto midi = fileWith ("bends.mid", midiFile ({ { 0, { 0x90, 69, 100 } },
                                                          { 240, { 0xe0, 0x7f, 0x7f } },
                                                          { 480, { 0xe0, 0x00, 0x40 } },
                                                          { 720, { 0xe0, 0x7f, 0x7f } } }));

    // When each bend is heard: where the pitch, over 10 ms windows 1 ms apart from the strongest
    // correlation between 300 and 700 Hz, crosses the middle between the straight and the bent note.
    auto heardAt = [&bends] (const Rendered& r)
    {
        std::vector<double> times;
        const auto* x = r.audio.getReadPointer (0);
        // At 48 kHz: 480-sample windows, 48-sample steps, and lags from 68 to 160. After
        // truncation that covers about 300 to 706 Hz; A4 at 440 Hz is a lag near 109.
        const int window = (int) (r.rate / 100), step = (int) (r.rate / 1000);
        const int shortest = (int) (r.rate / 700), longest = (int) (r.rate / 300);
        auto pitchAt = [&] (double time)
        {
            // Reads up to window + longest samples past its start; a start under 0.93 s, sample
            // 44640, stays below 45280, inside a 1 s render.
            const auto from = (int) (time * r.rate);
            double best = -1.0;
            int bestLag = shortest;
            // Unnormalised autocorrelation: the lag with the largest sum is taken as the period.
            // best starts below any sum, so an all-zero window still yields the shortest lag.
            for (int lag = shortest; lag <= longest; ++lag)
            {
                double sum = 0.0;
                for (int i = 0; i < window; ++i)
                    sum += (double) x[from + i] * x[from + i + lag];
                if (sum > best)
                {
                    best = sum;
                    bestLag = lag;
                }
            }
            return r.rate / bestLag;
        };
        // The straight pitch is read at 0.15 s, before the first bend, and the bent one at 0.4 s,
        // between the first and second.
        const auto straight = pitchAt (0.15), bent = pitchAt (0.4);
        EXPECT_GT (bent / straight, 1.05) << "the bend is heard at all (" << straight << " Hz, then " << bent << " Hz)";
        // The geometric mean is the midpoint in pitch: for 440 Hz and a bent 494 Hz it is about
        // 466 Hz.
        const auto middle = std::sqrt (straight * bent);
        bool up = false;
        // The scan looks alternately for upward and downward crossings and stops after three. Each
        // crossing is timed at its window's centre, 5 ms after the window's start.
        for (double t = 0.2; t < 0.93 && times.size() < std::size (bends); t += step / r.rate)
            if ((pitchAt (t) > middle) != up)
            {
                times.push_back (t + 0.5 * window / r.rate);
                up = ! up;
            }
        return times;
    };

    // Offline is the reference: what the engine and the measurement add is the same in both.
    std::vector<double> offline;
    // Offline must run first, because the live pass compares with the times it leaves in offline.
    // Offline times must lie within -5 to +20 ms of the bends in the file, and live ones within -5
    // to +60 ms of offline.
    for (const bool live : { false, true })
    {
        wav.deleteFile();
        juce::StringArray options{ "--seconds", "1", "--midi", midi.getFullPathName() };
        if (! live)
            options.add ("--offline");
        const auto run = render (LUMORA_VST3_PATH, options);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        const auto times = heardAt (Rendered::of (wav));
        ASSERT_EQ (times.size(), std::size (bends)) << (live ? "live" : "offline");
        for (size_t i = 0; i < times.size(); ++i)
        {
            const auto late = times[i] - (live ? offline[i] : bends[i]);
            EXPECT_GE (late, -0.005) << (live ? "live" : "offline") << ", the bend at " << bends[i] << " s";
            EXPECT_LE (late, live ? 0.06 : 0.02) << (live ? "live" : "offline") << ", the bend at " << bends[i] << " s";
        }
        offline = times;
    }
}

TEST_F (HostCommandLineTest, AStateItWroteIsTakenByTheSameFormat)
{
    for (const char* plugin : { LUMORA_VST3_PATH, LUMORA_VST2_PATH })
    {
        SCOPED_TRACE (plugin);
        const auto state = file ("preset.state");
        // Renders with the factory preset and saves the state afterwards. Restoring that state
        // must then render a byte-identical WAV, header included.
        const auto withPreset = render (plugin, { "--offline", "--seconds", "1", "--preset", factoryPreset, "--state-out", state.getFullPathName() });
        ASSERT_EQ (withPreset.exitCode, 0) << withPreset.output;
        juce::MemoryBlock expected;
        ASSERT_TRUE (wav.loadFileAsData (expected));
        wav.deleteFile();

        const auto restored = render (plugin, { "--offline", "--seconds", "1", "--state-in", state.getFullPathName() });
        ASSERT_EQ (restored.exitCode, 0) << restored.output;
        juce::MemoryBlock played;
        ASSERT_TRUE (wav.loadFileAsData (played));
        EXPECT_TRUE (played == expected) << "the restored state plays the preset";
        wav.deleteFile();
    }
}

TEST_F (HostCommandLineTest, AWavItCannotWriteFailsWithTheWritersReason)
{
    // A file where the output's folder should be: refused by the system whoever runs the test.
    ASSERT_TRUE (file ("not-a-folder").replaceWithText ("x"));
    // Repointing the fixture's wav makes render pass this path.
    wav = file ("not-a-folder/out.wav");
    const auto run = render (LUMORA_VST2_PATH, { "--seconds", "0.1" });
    EXPECT_EQ (run.exitCode, 1) << run.output;
    EXPECT_TRUE (run.output.contains ("cannot write " + wav.getFullPathName())) << run.output;
    EXPECT_TRUE (run.output.contains ("Not a directory")) << run.output;
}

TEST_F (HostCommandLineTest, InfoShowsDefaultsOnlyWhereTheFormatGivesThem)
{
    // Parameter rows: index, ID, name, default, text at default. VST3 carries defaults, VST2 none.
    auto parameterRows = [] (const char* plugin)
    {
        const auto run = HostRun::of ({ "info", plugin });
        EXPECT_EQ (run.exitCode, 0) << run.output;
        juce::StringArray lines, rows;
        lines.addLines (run.output);
        // A parameter row is a line with a tab whose first tab-separated field is all digits;
        // other lines of info output are skipped.
        for (const auto& line : lines)
            if (line.isNotEmpty() && line.upToFirstOccurrenceOf ("\t", false, false).containsOnly ("0123456789") && line.contains ("\t"))
                rows.add (line);
        return rows;
    };
    const auto vst3 = parameterRows (LUMORA_VST3_PATH);
    const auto vst2 = parameterRows (LUMORA_VST2_PATH);
    // Both formats must list 74 parameters.
    ASSERT_EQ (vst3.size(), 74);
    ASSERT_EQ (vst2.size(), 74);

    int nonZeroDefaults = 0;
    for (const auto& row : vst3)
    {
        // A VST3 row may not show "-" for both the default and its text. At least one default must
        // differ from 0.0000, so the defaults are not all zero.
        EXPECT_FALSE (row.endsWith ("\t-\t-")) << row;
        nonZeroDefaults += row.contains ("\t0.0000\t") ? 0 : 1;
    }
    EXPECT_GT (nonZeroDefaults, 0);
    // Every VST2 row shows "-" for both, since that format gives no defaults.
    for (const auto& row : vst2)
        EXPECT_TRUE (row.endsWith ("\t-\t-")) << row;
}
