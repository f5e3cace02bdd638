/*
 * Tests the favourites store. keyOf joins soundbank, first tag and name with one space between
 * them. mark adds or removes one key in favorite.txt under the presets root and returns an empty
 * string on success. read returns the stored lines, which PresetScanner::scan takes to set
 * isFavourite on matching records. The tests cover the exact bytes of the file, its size limit,
 * lines that are not UTF-8, and several processes marking at the same time.
 */
#include <gtest/gtest.h>

#include <vector>

#include "support/ProcessFaults.h"
#include "ui/browser/BrowserTestSupport.h"
#include "ui/browser/PresetFavourites.h"
#include "ui/browser/PresetScanner.h"

using BrowserTestSupport::PresetFolder;

namespace
{
// Fills only the fields keyOf reads, plus the favourite flag.
PresetMetadata record (const char* bank, juce::StringArray tags, const juce::String& name, bool favourite)
{
    PresetMetadata r;
    r.soundbank = bank;
    r.tags = std::move (tags);
    r.name = name;
    r.isFavourite = favourite;
    return r;
}
} // namespace

TEST (PresetFavourites, KeysAreBankFirstTagAndName)
{
    EXPECT_EQ (PresetFavourites::keyOf (record ("Factory", { "Bass" }, "Sub", false)), "Factory Bass Sub");
    // With no tag, the tag field is empty, so two spaces separate bank and name; an empty bank and
    // tag give the two leading spaces of "  Init".
    EXPECT_EQ (PresetFavourites::keyOf (record ("Bank", {}, "Name", false)), "Bank  Name");
    EXPECT_EQ (PresetFavourites::keyOf (record ("", { "" }, "Init", false)), "  Init");
}

TEST (PresetFavourites, FileRoundTripsThroughAScanWithUtf8Names)
{
    PresetFolder folder;
    const auto umlaut = juce::String::fromUTF8 ("Kl\xc3\xa4nge/\xe6\x97\xa5\xe6\x9c\xac.plumora");
    const juce::Array<juce::File> files{ folder.add ("Factory/Bass/Sub.plumora"), folder.add ("Init.plumora"),
                                         folder.add (umlaut), folder.add ("Factory/Bass/Other.plumora") };

    // Records come back in the order of files, so the first three are the ones marked.
    const auto records = PresetScanner::scan (folder.root, files, {});
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ (PresetFavourites::mark (folder.root, PresetFavourites::keyOf (records[i]), true), "");

    // Lines are joined with CRLF and the last line has no line break after it.
    const auto expected = juce::String ("Factory Bass Sub\r\n  Init\r\n") + juce::String::fromUTF8 ("Kl\xc3\xa4nge  \xe6\x97\xa5\xe6\x9c\xac");
    juce::MemoryBlock bytes;
    folder.file ("favorite.txt").loadFileAsData (bytes);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes.getData(), (int) bytes.getSize()), expected);

    const auto rescanned = PresetScanner::scan (folder.root, files, PresetFavourites::read (folder.root));
    EXPECT_TRUE (rescanned[0].isFavourite);
    EXPECT_TRUE (rescanned[1].isFavourite);
    EXPECT_TRUE (rescanned[2].isFavourite);
    // The fourth preset shares bank and tag with the first but has its own name, so it stays
    // unmarked.
    EXPECT_FALSE (rescanned[3].isFavourite);

    // Unmarks every record, the never-marked one too; the file remains, but empty.
    for (const auto& r : records)
        ASSERT_EQ (PresetFavourites::mark (folder.root, PresetFavourites::keyOf (r), false), "");
    EXPECT_EQ (folder.file ("favorite.txt").getSize(), 0);
}

TEST (PresetFavourites, MissingOrHugeFileMarksNothingAndAnOddLineOnlyItself)
{
    PresetFolder folder;
    EXPECT_TRUE (PresetFavourites::read (folder.root).isEmpty());

    // The valid first line plus maxBytes more bytes puts the file over the limit, so nothing at
    // all is read.
    folder.addText ("favorite.txt", "  Init\r\n" + juce::String::repeatedString ("x", (int) PresetFavourites::maxBytes));
    EXPECT_TRUE (PresetFavourites::read (folder.root).isEmpty());

    // The bytes between the two line breaks are not UTF-8: only that line is dropped, and both
    // CRLF and LF end a line.
    const char invalid[] = { ' ', ' ', 'I', 'n', 'i', 't', '\r', '\n', (char) 0xc0, (char) 0xaf, '\n', 'B', ' ', 'T', ' ', 'N' };
    folder.file ("favorite.txt").replaceWithData (invalid, sizeof (invalid));
    EXPECT_EQ (PresetFavourites::read (folder.root), juce::StringArray ({ "  Init", "B T N" }));
}

TEST (PresetFavourites, ProcessesMarkingAtOnceKeepEveryMark)
{
    PresetFolder folder;
    // Three processes of 40 marks each must leave 120 distinct lines.
    constexpr int processes = 3, marksEach = 40;
    const auto keyOf = [] (int process, int mark) { return "Bank" + juce::String (process) + " Pad Preset " + juce::String (mark); };

    int start[2];
    // A pipe serves as the start gate: each child blocks in read until the parent writes a byte
    // for it.
    ASSERT_EQ (::pipe (start), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < processes; ++p)
        children.push_back (startChild ([&, p]
                                        {
                                            char go = 0;
                                            // Exit code 2 means the gate failed; 1 means at least
                                            // one mark was refused.
                                            if (::read (start[0], &go, 1) != 1)
                                                return 2;
                                            int refused = 0;
                                            for (int i = 0; i < marksEach; ++i)
                                                refused += PresetFavourites::mark (folder.root, keyOf (p, i), true).isEmpty() ? 0 : 1;
                                            return refused == 0 ? 0 : 1;
                                        }));
    // All start at once.
    const char go[processes] = {};
    // One byte per child, written in a single call, so all the children are released together.
    EXPECT_EQ (::write (start[1], go, sizeof (go)), (ssize_t) sizeof (go));
    ::close (start[0]);
    ::close (start[1]);
    for (const auto child : children)
        EXPECT_EQ (waitForChild (child), 0) << "a mark was refused";

    const auto marks = PresetFavourites::read (folder.root);
    // Every mark from every process is present, so no concurrent rewrite lost another's line.
    EXPECT_EQ (marks.size(), processes * marksEach);
    for (int p = 0; p < processes; ++p)
        for (int i = 0; i < marksEach; ++i)
            EXPECT_TRUE (PresetFavourites::contains (marks, keyOf (p, i))) << keyOf (p, i);
}
