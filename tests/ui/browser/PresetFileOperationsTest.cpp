/*
 * Tests the preset file operations against a fresh temporary PresetFolder for each case. The cases
 * cover copying and soft-deleting to numbered sibling names, the limit on the free-name search,
 * rename refusals and renames, tag normalisation, and writing edited info fields back into the
 * XML, including a save that fails on a full disk. Most cases compare the folder listing before
 * and after, so a refused or failed operation is shown to create, move or remove nothing.
 */
#include <gtest/gtest.h>

#include "support/FileWriteFaults.h"
#include "ui/browser/BrowserTestSupport.h"
#include "ui/browser/PresetFileOperations.h"
#include "ui/browser/PresetFileReader.h"

using BrowserTestSupport::PresetFolder;
namespace ops = PresetFileOperations;

// Copies take the lowest free numbered suffix: Pad becomes Pad_000, then Pad_001. Copying Pad_000
// adds a second suffix, giving Pad_000_000, instead of counting on from 001.
TEST (PresetFileOperations, CopiesAndDeletesGoToFreeNumberedNames)
{
    PresetFolder folder;
    const auto pad = folder.add ("Bank/Pad.plumora", "author=\"me\"");

    const auto first = ops::copy (pad);
    const auto second = ops::copy (pad);
    ASSERT_TRUE (first.ok && second.ok);
    EXPECT_EQ (first.file.getFileName(), "Pad_000.plumora");
    EXPECT_EQ (second.file.getFileName(), "Pad_001.plumora");
    EXPECT_EQ (first.file.loadFileAsString(), pad.loadFileAsString());
    EXPECT_EQ (ops::copy (first.file).file.getFileName(), "Pad_000_000.plumora");

    // A soft delete appends ".plumora.deleted" to the whole file name, extension included. A
    // second delete of the same name takes _000 before ".deleted", so neither deleted copy is
    // overwritten.
    const auto deleted = ops::moveToDeleted (pad);
    ASSERT_TRUE (deleted.ok);
    EXPECT_EQ (deleted.file.getFileName(), "Pad.plumora.plumora.deleted");
    EXPECT_FALSE (pad.exists());

    // Re-adding Pad and deleting it again leaves five files: three copies and two deleted
    // versions.
    folder.add ("Bank/Pad.plumora", "author=\"again\"");
    const auto again = ops::moveToDeleted (pad);
    ASSERT_TRUE (again.ok);
    EXPECT_EQ (again.file.getFileName(), "Pad.plumora.plumora_000.deleted");
    EXPECT_TRUE (deleted.file.loadFileAsString().contains ("me"));
    EXPECT_TRUE (again.file.loadFileAsString().contains ("again"));

    // No hidden temporary file is left behind by the copies.
    EXPECT_EQ (folder.listing().size(), 5);
}

// Every numbered slot from 000 up to maxNumberedSiblings - 1 is filled first, so no free name
// remains.
TEST (PresetFileOperations, FreeNameSearchIsBounded)
{
    PresetFolder folder;
    const auto pad = folder.add ("Pad.plumora");
    for (int n = 0; n < ops::maxNumberedSiblings; ++n)
        folder.add ("Pad_" + juce::String (n).paddedLeft ('0', 3) + ".plumora");

    // A default juce::File signals that no free name was found. copy must then fail with a message
    // and leave the listing unchanged.
    EXPECT_EQ (ops::uniqueSibling (pad), juce::File());
    const auto before = folder.listing();
    const auto outcome = ops::copy (pad);
    EXPECT_FALSE (outcome.ok);
    EXPECT_TRUE (outcome.message.isNotEmpty());
    EXPECT_EQ (folder.listing(), before);

    // A free slot is found again once one exists.
    folder.file ("Pad_500.plumora").deleteFile();
    // Freeing slot 500 makes it the only free slot, and uniqueSibling finds it there.
    EXPECT_EQ (ops::uniqueSibling (pad).getFileName(), "Pad_500.plumora");
}

TEST (PresetFileOperations, RenameRefusalsLeaveEveryFileInPlace)
{
    PresetFolder folder;
    const auto pad = folder.add ("Factory/Bass/Pad.plumora", "author=\"pad\"");
    folder.add ("Factory/Bass/Other.plumora", "author=\"other\"");
    // The directory "a" makes "a/b" point into a real subfolder, so that refusal cannot come only
    // from a missing parent.
    folder.file ("Factory/Bass/a").createDirectory();
    const auto before = folder.listing();

    // The refused names are blank or dot-only names, path separators and parent steps, absolute
    // and tilde paths, a backslash, control characters, "?", and an existing sibling name. The
    // sibling name is refused even with surrounding spaces, which are trimmed away.
    const char* refused[] = { "", "   ", ".", "..", "../x", "x/../../y", "a/b", "/tmp/abs",
                              "~x", "~/x", "back\\sl", "tab\tname", "new\nline", "q?", "Other", " Other " };
    for (const auto* name : refused)
    {
        SCOPED_TRACE (name);
        const auto outcome = ops::rename (pad, name);
        EXPECT_FALSE (outcome.ok);
        EXPECT_TRUE (outcome.message.isNotEmpty());
        // The listing is checked after every attempt, so a single name that moves any file fails
        // at once.
        EXPECT_EQ (folder.listing(), before);
    }
    EXPECT_TRUE (folder.file ("Factory/Bass/Other.plumora").loadFileAsString().contains ("other"));
}

TEST (PresetFileOperations, RenameWithinFolderKeepsExtensionAndAllowsCaseChange)
{
    PresetFolder folder;
    const auto pad = folder.add ("Bank/Pad.PLUMORA");

    // The new name is trimmed to "Pad 2", and the original ".PLUMORA" extension keeps its case.
    const auto renamed = ops::rename (pad, "  Pad 2 ");
    ASSERT_TRUE (renamed.ok) << renamed.message;
    EXPECT_EQ (renamed.file, folder.file ("Bank/Pad 2.PLUMORA"));
    EXPECT_TRUE (renamed.file.existsAsFile());
    EXPECT_FALSE (pad.exists());

    // A rename that changes only letter case succeeds and leaves exactly one file, with no trace
    // of the old spelling.
    const auto recased = ops::rename (renamed.file, "pad 2");
    ASSERT_TRUE (recased.ok) << recased.message;
    EXPECT_EQ (folder.listing(), juce::StringArray ("Bank/pad 2.PLUMORA"));
}

TEST (PresetFileOperations, TagsAreNormalised)
{
    // Tags split on commas, semicolons and runs of spaces, and empty pieces are dropped.
    // Duplicates are removed ignoring case, and the first spelling wins: "a ; A ;b" becomes "a b".
    const std::pair<const char*, const char*> cases[] = {
        { "Warm, pad;warm  Bright", "Warm pad Bright" },
        { ",", "" },
        { "  a ; A ;b", "a b" },
        { "", "" },
        { "one", "one" },
    };
    for (const auto& [typed, expected] : cases)
        EXPECT_EQ (ops::normaliseTags (typed), expected) << typed;
}

TEST (PresetFileOperations, InfoWritesOnlyEditedFields)
{
    PresetFolder folder;
    const auto file = folder.add ("x.plumora", "author=\"Ann\"");

    ops::InfoEdits edits;
    // Only the fields marked as edited are written. The description is trimmed, the tags are
    // normalised, author stays as it was, no soundbank attribute is added, and version is written
    // as "8".
    edits.descriptionEdited = true;
    edits.description = "  dark and wide ";
    edits.tagsEdited = true;
    edits.tags = "Warm, pad;warm";
    ASSERT_TRUE (ops::writeInfo (file, edits).ok);

    const auto root = PresetFileReader::parse (file);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getStringAttribute ("description"), "dark and wide");
    EXPECT_EQ (root->getStringAttribute ("tags"), "Warm pad");
    EXPECT_EQ (root->getStringAttribute ("author"), "Ann");
    EXPECT_FALSE (root->hasAttribute ("soundbank"));
    EXPECT_EQ (root->getStringAttribute ("version"), "8");

    const auto junk = folder.addText ("junk.plumora", "no xml");
    // A file that is not XML makes writeInfo fail, and its text must stay exactly as before.
    EXPECT_FALSE (ops::writeInfo (junk, edits).ok);
    EXPECT_EQ (junk.loadFileAsString(), "no xml");
}

TEST (PresetFileOperations, InfoSaveOnAFullDiskKeepsThePresetAndSaysWhy)
{
    PresetFolder folder;
    juce::String padding;
    // Three hundred program elements pad the document so that the rewrite has a substantial body
    // to write.
    for (int i = 0; i < 300; ++i)
        padding << "<program programname=\"P" << i << "\"/>";
    const auto file = folder.addText ("x.plumora", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<kiv version=\"8\" author=\"Ann\"><programs>"
                                                       + padding + "</programs></kiv>\r\n");
    ops::InfoEdits edits;
    edits.descriptionEdited = true;
    edits.description = "dark";
    // The lambda runs the failing save and returns its message. The helper is given "\"x\"", the
    // quoted preset name, to look for.
    BrowserTestSupport::expectAFullDiskSaveKeepsTheFile (file, "\"x\"", [&]
                                                         {
                                                             const auto outcome = ops::writeInfo (file, edits);
                                                             EXPECT_FALSE (outcome.ok);
                                                             return juce::StringArray (outcome.message);
                                                         });
}
