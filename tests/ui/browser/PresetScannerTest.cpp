/*
 * Tests how PresetScanner turns folder paths and file attributes into PresetMetadata. It also
 * checks that oversized or deeply nested files are left unparsed but still listed, how preset
 * files are found and ordered on disk, and how favourites are matched. Each case writes real files
 * under a temporary PresetFolder and scans them relative to its root.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "ui/browser/BrowserTestSupport.h"
#include "ui/browser/PresetFavourites.h"
#include "ui/browser/PresetScanner.h"

using BrowserTestSupport::PresetFolder;

namespace
{
// Scans one file relative to the folder root and returns the only record.
PresetMetadata scanOne (PresetFolder& folder, const juce::File& file, const juce::StringArray& favourites = {})
{
    const auto records = PresetScanner::scan (folder.root, { file }, favourites);
    return records.getFirst();
}
} // namespace

TEST (PresetScanner, FolderPartsGiveSoundbankLabelAndTag)
{
    struct Case
    {
        const char* path;
        const char* folder;
        const char* bank;
        const char* label;
        const char* tag;
    };
    // For A/B/C/x, the bank joins every folder but the last with spaces ("A B"), the label is the
    // last of those ("B"), and the tag is the final folder ("C"). With one folder, that folder is
    // both bank and label and there is no tag. A root file has folder "." and empty values. A
    // backslash stays part of a folder name.
    const Case cases[] = {
        { "Init.plumora", ".", "", "", "" },
        { "Bass/x.plumora", "Bass", "Bass", "Bass", "" },
        { "Factory/Bass/x.plumora", "Factory/Bass", "Factory", "Factory", "Bass" },
        { "A/B/C/x.plumora", "A/B/C", "A B", "B", "C" },
        { "Back\\slash/x.plumora", "Back\\slash", "Back\\slash", "Back\\slash", "" },
    };

    PresetFolder folder;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        const auto record = scanOne (folder, folder.add (c.path));
        EXPECT_EQ (record.folder, c.folder);
        EXPECT_EQ (record.soundbank, c.bank);
        EXPECT_EQ (record.soundbankLabel, c.label);
        EXPECT_EQ (record.tags, juce::StringArray (c.tag));
        EXPECT_EQ (record.name, juce::File (c.path).getFileNameWithoutExtension());
    }
}

TEST (PresetScanner, FileAttributesOverlayFolderValues)
{
    struct Case
    {
        const char* attributes;
        const char* bank;
        juce::StringArray tags;
        const char* author;
    };
    // A non-empty soundbank attribute replaces both bank and label. tags="" clears the folder tag.
    // Tags split on single spaces, so "warm  pad" keeps an empty middle entry. An empty soundbank
    // falls back to the folder bank and keeps the folder tag.
    const Case cases[] = {
        { "soundbank=\"Mine\" tags=\"warm pad\" author=\"Ann\"", "Mine", { "warm", "pad" }, "Ann" },
        { "tags=\"\"", "Factory", {}, "" },
        { "tags=\"warm  pad\"", "Factory", { "warm", "", "pad" }, "" },
        { "soundbank=\"\"", "Factory", { "Bass" }, "" },
    };

    PresetFolder folder;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attributes);
        const auto record = scanOne (folder, folder.add ("Factory/Bass/x.plumora", c.attributes));
        EXPECT_EQ (record.soundbank, c.bank);
        EXPECT_EQ (record.soundbankLabel, c.bank);
        EXPECT_EQ (record.tags, c.tags);
        EXPECT_EQ (record.author, c.author);
    }

    // Text that is no program document keeps what its folder gives.
    const auto plain = scanOne (folder, folder.addText ("Factory/Bass/junk.plumora", "not xml at all <<<"));
    EXPECT_EQ (plain.soundbank, "Factory");
    EXPECT_EQ (plain.tags, juce::StringArray ("Bass"));
}

TEST (PresetScanner, RefusesOversizedAndDeepFilesButStillListsThem)
{
    PresetFolder folder;
    // One file nests 100000 elements and the other carries a 5 MiB description. Neither is parsed,
    // so both records keep the folder bank "Bank" instead of "Evil" and have no description, yet
    // both are still returned.
    const auto deep = juce::String::repeatedString ("<a>", 100000);
    const auto deepFile = folder.addText ("Bank/deep.plumora", "<kiv soundbank=\"Evil\">" + deep);

    juce::String big ("<kiv soundbank=\"Evil\" description=\"");
    big << juce::String::repeatedString ("x", 5 * 1024 * 1024) << "\"/>";
    const auto bigFile = folder.addText ("Bank/big.plumora", big);

    const auto records = PresetScanner::scan (folder.root, { deepFile, bigFile }, {});
    ASSERT_EQ (records.size(), 2);
    for (const auto& record : records)
    {
        EXPECT_EQ (record.soundbank, "Bank");
        EXPECT_TRUE (record.description.isEmpty());
    }
}

TEST (PresetScanner, ListsNaturallyWithoutDeletedFilesOrSymlinkLoops)
{
    PresetFolder folder;
    folder.add ("a10.plumora");
    folder.add ("a2.plumora");
    folder.add ("B/Pad.PLUMORA");
    folder.add ("B/Pad.plumora.plumora.deleted");
    folder.add ("B/readme.txt");
    folder.root.getChildFile ("Empty").createDirectory();
    // The symlink points from inside B back to the root, forming a cycle that a naive walk would
    // follow forever.
    ASSERT_EQ (symlink (folder.root.getFullPathName().toRawUTF8(), folder.file ("B/loop").getFullPathName().toRawUTF8()), 0);

    juce::StringArray names;
    for (const auto& file : PresetScanner::listFiles (folder.root))
        names.add (file.getRelativePathFrom (folder.root));

    // The loop may lead into the tree once, but never round and round.
    EXPECT_LT (names.size(), 20);
    // Files are ordered naturally, so a2 comes before a10. The extension matches ignoring case.
    // Deleted files, non-preset files and the empty folder add nothing to the list.
    EXPECT_EQ (names[0], "a2.plumora");
    EXPECT_EQ (names[1], "a10.plumora");
    EXPECT_TRUE (names.contains ("B/Pad.PLUMORA"));
    EXPECT_FALSE (names.joinIntoString ("|").contains (".deleted"));
    EXPECT_FALSE (names.joinIntoString ("|").contains ("readme"));

    // A missing folder gives an empty list, and so does a callback that always returns true.
    EXPECT_TRUE (PresetScanner::listFiles (folder.file ("missing")).isEmpty());
    EXPECT_TRUE (PresetScanner::listFiles (folder.root, []
                                           { return true; })
                     .isEmpty());
}

TEST (PresetScanner, FavouritesMarkRecordsIgnoringCase)
{
    PresetFolder folder;
    const auto init = folder.add ("Init.plumora");
    const auto sub = folder.add ("Factory/Bass/Sub.plumora");

    // Favourite keys are trimmed and matched ignoring case against the path without its extension,
    // with folders joined by spaces, as in "factory bass sub". An empty entry in the list is
    // harmless, and "Sub2" does not match "Sub".
    EXPECT_TRUE (scanOne (folder, init, { "", "  INIT" }).isFavourite);
    EXPECT_TRUE (scanOne (folder, sub, { "factory bass sub" }).isFavourite);
    EXPECT_FALSE (scanOne (folder, sub, { "Factory Bass Sub2" }).isFavourite);
    EXPECT_FALSE (scanOne (folder, sub).isFavourite);
}
