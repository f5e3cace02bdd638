/*
 * Tests for reading .tun scale text into a TuningTable, whose pitches are held in semitones, so an
 * untouched note n has pitch n and a value of c cents becomes c/100. The fixture's load goes
 * straight to the text parser, while the importTuning tests go through a URL and a KivProperties
 * store in a temporary home. Together they pin which section is read, which lines are skipped,
 * what every load resets, and that a refused import leaves table and settings as they were.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <sys/stat.h>

#include "engine/TuningTable.h"
#include "state/KivProperties.h"
#include "state/TuningFileImport.h"
#include "support/TemporaryHome.h"

using TuningFileImport::importTuning;
using TuningFileImport::loadTunFile;

namespace
{
struct TuningImportTest : public ::testing::Test
{
    TuningTable table{ juce::File() };

    float pitch (int note) const { return table.pitches[(size_t) note]; }

    // Equal temperament here means each pitch equals its note number, the state every load starts
    // from.
    void expectEqualTempered (std::initializer_list<int> notes)
    {
        for (auto note : notes)
            EXPECT_FLOAT_EQ (pitch (note), (float) note) << "note " << note;
    }

    void load (const juce::String& text, const juce::String& name = "test.tun") { loadTunFile (table, text, name); }
};
} // namespace

TEST_F (TuningImportTest, ExactTuningIsPreferredWhereverItStands)
{
    // [Exact Tuning] wins even though it comes second. 6900.5 cents gives 69.005, spaces around
    // '=' and a trailing \r are tolerated, and the ';' line is ignored.
    load ("[Tuning]\nnote 60=100\n[Exact Tuning]\n; a comment\nnote 69=6900.5\n  note 70 = 7000  \r\nnote 0=0\n");

    EXPECT_FLOAT_EQ (pitch (69), 69.005f);
    EXPECT_FLOAT_EQ (pitch (70), 70.0f);
    EXPECT_FLOAT_EQ (pitch (0), 0.0f);
    expectEqualTempered ({ 60, 1, 127 }); // the [Tuning] line is not read
    EXPECT_EQ (table.name.get(), "test.tun");
}

TEST_F (TuningImportTest, TheTuningSectionServesWhenThereIsNoExactOne)
{
    // Only the [Tuning] block counts. Note 1 sits in another section, the basefreq line sets no
    // note, and [Scale End] closes the block before note 61. 6050 cents gives 60.5.
    load ("[Scale Begin]\nnote 1=5000\n[Tuning]\nnote 60=6050\nbasefreq=8.1757989156\n[Scale End]\nnote 61=9999\n");
    EXPECT_FLOAT_EQ (pitch (60), 60.5f);
    expectEqualTempered ({ 1, 61 });
}

TEST_F (TuningImportTest, LinesThatDoNotParseOrPointNowhereAreSkipped)
{
    // Every rejected line must leave its note equal-tempered. These include out-of-range note
    // numbers, a pitch below zero (-100 cents is -1), non-finite or float-overflowing values and
    // anything above highestPitch. 16000 cents, i.e. 160, is expected to be that top exactly.
    load ("[Exact Tuning]\n"
          "note 128=100\n" // past the last note
          "note -1=100\n"  // before the first
          "note 5=-100\n"  // below note 0
          "Note 6=700\n"   // capital N
          "note 7\n"       // no value
          "note 8=nan\n"
          "note 9=inf\n"
          "note 10=1e40\n"     // overflows a float
          "note 11=99999999\n" // absurdly high
          "garbage ===== !!\n"
          "\x01\x02 binary \x7f\n"
          "note 12=0\n"
          "note 13=1300\nnote 13=1250\n" // the last one wins
          "note 14=16000\n");            // the highest pitch allowed

    expectEqualTempered ({ 5, 6, 7, 8, 9, 10, 11, 127 });
    EXPECT_FLOAT_EQ (pitch (12), 0.0f);
    EXPECT_FLOAT_EQ (pitch (13), 12.5f);
    EXPECT_FLOAT_EQ (pitch (14), TuningFileImport::highestPitch);

    // Whatever the input, every entry stays finite and within 0 to highestPitch.
    for (int note = 0; note < TuningTable::numNotes; ++note)
        EXPECT_TRUE (std::isfinite (pitch (note)) && pitch (note) >= 0.0f && pitch (note) <= TuningFileImport::highestPitch);
}

TEST_F (TuningImportTest, ABracketInACommentEndsTheSection)
{
    // Any line holding '[' closes the section, even a ';' comment, so note 2 is never read. 50
    // cents gives 0.5.
    load ("[Exact Tuning]\nnote 1=50\n; see [notes]\nnote 2=300\n");
    EXPECT_FLOAT_EQ (pitch (1), 0.5f);
    expectEqualTempered ({ 2 });
}

TEST_F (TuningImportTest, EveryLoadStartsFromEqualTemperamentAndUnlocks)
{
    table.locked = true;
    for (auto& p : table.pitches)
        p = 3.0f;

    load ("no sections at all", "plain.tun");
    expectEqualTempered ({ 0, 3, 64, 127 });
    EXPECT_FALSE (table.locked);
    EXPECT_EQ (table.name.get(), "plain.tun");
}

TEST_F (TuningImportTest, ALocalFileIsNamedWithItsExtensionAndRemembered)
{
    TemporaryHome temp;
    KivProperties settings ("plumora", nullptr, 0, "Kiv-Lumora", temp.moduleFolder());

    auto file = temp.scratch ("scales/Just A.tun");
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("[Exact Tuning]\nnote 69=6886.31\n");

    // importTuning names the table after the file, extension included, and stores the chosen path
    // plus a trailing slash under tuningDirectory. 6886.31 cents gives 68.8631.
    EXPECT_TRUE (importTuning (juce::URL (file), table, settings));
    EXPECT_NEAR (pitch (69), 68.8631f, 1.0e-4f);
    EXPECT_EQ (table.name.get(), "Just A.tun");
    EXPECT_EQ (settings.getValue ("tuningDirectory", {}), file.getFullPathName() + "/");
}

TEST_F (TuningImportTest, ACancelledOrUnreadableChoiceChangesNothing)
{
    TemporaryHome temp;
    KivProperties settings ("plumora", nullptr, 0, "Kiv-Lumora", temp.moduleFolder());
    table.locked = true;
    table.pitches[60] = 61.0f;
    table.name.set ("kept");

    // An empty URL stands for a cancelled dialog and a missing file for an unreadable one; both
    // must return false.
    EXPECT_FALSE (importTuning (juce::URL(), table, settings));
    EXPECT_FALSE (importTuning (juce::URL (temp.scratch ("missing.tun")), table, settings));

    // Chosen by mistake: none of these is opened for reading, so none can block or read without end.
    const auto fifo = temp.scratch ("pipe.tun");
    // mkfifo returns 0 on success. The home folder joins the list as a directory, which has no
    // text to read.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto endless = temp.scratch ("zero.tun");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (endless, false));
    for (const auto& chosen : { fifo, endless, temp.home() })
        EXPECT_FALSE (importTuning (juce::URL (chosen), table, settings)) << chosen.getFileName();

    // Every refused import must leave the lock, the pitches, the name and the settings as they
    // were.
    EXPECT_TRUE (table.locked);
    EXPECT_FLOAT_EQ (pitch (60), 61.0f);
    EXPECT_EQ (table.name.get(), "kept");
    EXPECT_EQ (settings.getValue ("tuningDirectory", "absent"), "absent");
}

TEST_F (TuningImportTest, TheDialogOpensWhereTheLastImportCameFromWhileItExists)
{
    TemporaryHome temp;
    KivProperties settings ("plumora", nullptr, 0, "Kiv-Lumora", temp.moduleFolder());
    const juce::File presets (settings.getPresetsDirectory());
    EXPECT_EQ (TuningFileImport::dialogStartLocation (settings), presets);

    auto file = temp.scratch ("Scale.tun");
    file.replaceWithText ("[Tuning]\n");
    ASSERT_TRUE (importTuning (juce::URL (file), table, settings));
    EXPECT_EQ (TuningFileImport::dialogStartLocation (settings), file);

    file.deleteFile();
    EXPECT_EQ (TuningFileImport::dialogStartLocation (settings), presets);
}

namespace
{
// Fixtures are found beside this source file through __FILE__, so the fixtures folder must sit
// next to it at the path it was built from.
juce::File fixture (const char* name) { return juce::File (__FILE__).getSiblingFile ("fixtures").getChildFile (name); }
} // namespace

TEST_F (TuningImportTest, HandWrittenFilesGiveThePitchesTheyState)
{
    TemporaryHome temp;
    KivProperties settings ("plumora", nullptr, 0, "Kiv-Lumora", temp.moduleFolder());

    ASSERT_TRUE (importTuning (juce::URL (fixture ("exact-and-plain.tun")), table, settings));
    // 69.5 means 6950 cents. 64 is about 13.7 cents flat, since 64 - 63.863137 = 0.136863
    // semitones.
    EXPECT_FLOAT_EQ (pitch (69), 69.5f);
    EXPECT_NEAR (pitch (64), 63.863137f, 1.0e-5f);
    expectEqualTempered ({ 0, 60, 65, 70, 127 });
    EXPECT_EQ (table.name.get(), "exact-and-plain.tun");

    ASSERT_TRUE (importTuning (juce::URL (fixture ("messy.tun")), table, settings));
    EXPECT_FLOAT_EQ (pitch (0), 0.0f);
    expectEqualTempered ({ 1, 2, 3, 4, 8, 127 });
    EXPECT_FLOAT_EQ (pitch (5), 5.1f); // the last line for a note wins
    EXPECT_FLOAT_EQ (pitch (6), 6.5f); // "6 7" reads as note 6
    EXPECT_FLOAT_EQ (pitch (9), 9.5f); // the number before the comment
}

TEST_F (TuningImportTest, BytesThatAreNotUtf8AreReadAsLatin1)
{
    struct Case
    {
        std::string bytes;
        int note;
        float pitch;
    };
    const Case cases[] = {
        { "[Tuning]e\xe0"
          "92=9t=500",
          -1, 0.0f }, // stray lead byte, no note line
        { "[Tuning]\n; gamme \xe0 19 notes\nnote 61=6063.16\n", 61, 60.6316f },
        { "[Tuning]\n\x80\xc0\xe0\xf0\nnote 62=6150\n", 62, 61.5f },
        { "[Tuning]\n; \xc1\xba overlong\nnote 63=6250\n", 63, 62.5f },
        { "[Tuning]\n; \xed\xa0\x80 surrogate\nnote 64=6350\n", 64, 63.5f },
        { "[Tuning]\n; \xc3\xa9t\xc3\xa9 in UTF-8\nnote 65=6450\n", 65, 64.5f },
    };

    for (const auto& c : cases)
    {
        // loadTunData takes raw bytes and decodes them itself. Invalid UTF-8, such as a stray lead
        // byte, an overlong form or an encoded surrogate, must still leave the following note line
        // readable.
        TuningFileImport::loadTunData (table, c.bytes.data(), c.bytes.size(), "bytes.tun");
        // A note of -1 marks the case with no note line; only finiteness is checked for it.
        if (c.note >= 0)
        {
            EXPECT_NEAR (pitch (c.note), c.pitch, 1.0e-4f) << c.bytes;
        }
        for (int note = 0; note < TuningTable::numNotes; ++note)
            EXPECT_TRUE (std::isfinite (pitch (note))) << c.bytes;
    }

    const std::string latin1 = "; gamme \xe0 19 notes";
    // Byte 0xE0 read as Latin-1 is U+00E0, which in UTF-8 is the pair C3 A0 in the expected
    // string.
    EXPECT_EQ (TuningFileImport::decodeText (latin1.data(), latin1.size()), juce::String (juce::CharPointer_UTF8 ("; gamme \xc3\xa0 19 notes")));
}

TEST_F (TuningImportTest, NumbersThatDoNotFitAreSkippedNotWrapped)
{
    // 4294967357 is 2^32 + 61, so a 32-bit wrap would land on note 61 and set it to 1.0; instead,
    // pitch 61 must come from its own line. Exponents too large to hold leave notes 60 and 62
    // equal-tempered.
    load ("[Tuning]\nnote 60=1e9999999999\nnote 61=6100\nnote 4294967357=100\nnote 99999999999999999999999=100\nnote 62=-1e-9999999999\n");
    expectEqualTempered ({ 60, 62 });
    EXPECT_FLOAT_EQ (pitch (61), 61.0f);
    // A huge note number is held at int's end, past the table, never wrapped onto a real note.
    expectEqualTempered ({ 0, 1, 127 });
}
