/*
 * Checks how presets are found on disk and walked through. listPresetFiles gathers every matching
 * file under the selector's folder in a fixed order. stepPreset, loadPresetFileAt and
 * loadPresetFile then load from that list through a RecordingPresetSelector. The selector keeps
 * currentPath, which decides where a step starts, and records each load and each refused file, so
 * the tests check those records.
 */
#include <gtest/gtest.h>

#include "state/PresetList.h"
#include "support/RecordingPresetSelector.h"
#include "support/TemporaryHome.h"

namespace
{
struct PresetListTest : public ::testing::Test
{
    TemporaryHome temp;
    juce::File root = temp.scratch ("presets");
    RecordingPresetSelector selector{ root };

    // Writes a tiny document at a path relative to the preset folder, making missing folders first
    // so presets can sit at any depth. The document's name attribute repeats that path.
    juce::File add (const juce::String& relativePath)
    {
        auto file = root.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("<kiv name=\"" + relativePath + "\"/>");
        return file;
    }

    // Lists through the real function and turns each result into a path relative to the folder, so
    // expected values stay short and do not depend on where the temporary home lives.
    juce::StringArray listedRelative()
    {
        juce::StringArray names;
        for (const auto& file : listPresetFiles (selector))
            names.add (file.getRelativePathFrom (root));
        return names;
    }
};
} // namespace

TEST_F (PresetListTest, ListsEveryPresetAtAnyDepthInNaturalOrderIgnoringCase)
{
    // Only the ".plumora" extension in any case counts. The ".deleted" suffix, the text file, the
    // bare file named "plumora" and the folder below are left out, while the hidden file stays in.
    for (const auto* path : { "a10.plumora", "a2.plumora", "B1.plumora", "b0.plumora", "Bank/x.plumora", "Bank/Sub/y.plumora",
                              "Bank/X2.PLUMORA", ".hidden.plumora", "gone.plumora.deleted", "notes.txt", "plumora" })
        add (path);
    root.getChildFile ("folder.plumora").createDirectory();

    // Whole relative paths are compared naturally and without case. So a2 comes before a10, b0
    // before B1, and "Bank/Sub/y" sorts before "Bank/x" because s comes before x.
    const juce::StringArray expected{ ".hidden.plumora", "a2.plumora", "a10.plumora", "b0.plumora", "B1.plumora",
                                      "Bank/Sub/y.plumora", "Bank/x.plumora", "Bank/X2.PLUMORA" };
    EXPECT_EQ (listedRelative(), expected);
}

TEST_F (PresetListTest, AMissingFolderListsNothingAndStepsNowhere)
{
    EXPECT_TRUE (listPresetFiles (selector).isEmpty());
    stepPreset (1, selector);
    stepPreset (-1, selector);
    loadPresetFileAt (0, selector);
    EXPECT_TRUE (selector.loads.empty());
}

TEST_F (PresetListTest, ASymlinkLoopDoesNotHangTheScan)
{
    add ("Bank/one.plumora");
    // One link points back at the preset folder and one at its own parent, so a scan that followed
    // links blindly would never finish.
    ASSERT_TRUE (root.createSymbolicLink (root.getChildFile ("Bank/loop"), true));
    ASSERT_TRUE (root.getChildFile ("Bank").createSymbolicLink (root.getChildFile ("Bank/self"), true));

    const auto names = listedRelative();
    EXPECT_GE (names.size(), 1);
    EXPECT_TRUE (names.contains ("Bank/one.plumora"));
    EXPECT_LE (names.size(), 3); // the real file, and at most one view through each link
}

TEST_F (PresetListTest, SteppingWalksTheListAndStopsAtEitherEnd)
{
    const auto first = add ("a1.plumora");
    const auto second = add ("Bank/b.plumora");
    const auto last = add ("c.plumora");

    // Outside the list: forward loads the first, back does nothing.
    stepPreset (-1, selector);
    EXPECT_TRUE (selector.loads.empty());
    // Each load record carries the full path, the name without folder or extension, and the file
    // text as read.
    stepPreset (1, selector);
    ASSERT_EQ (selector.loads.size(), 1u);
    EXPECT_EQ (selector.loads.back().path, first.getFullPathName());
    EXPECT_EQ (selector.loads.back().name, "a1");
    EXPECT_EQ (selector.loads.back().text, first.loadFileAsString());

    stepPreset (1, selector);
    EXPECT_EQ (selector.loads.back().path, second.getFullPathName());
    stepPreset (1, selector);
    EXPECT_EQ (selector.loads.back().path, last.getFullPathName());
    // Stepping past the last preset loads nothing. The two steps back then make five loads, and
    // the refused step before the first keeps it at five.
    stepPreset (1, selector);
    EXPECT_EQ (selector.loads.size(), 3u);

    stepPreset (-1, selector);
    stepPreset (-1, selector);
    EXPECT_EQ (selector.loads.back().path, first.getFullPathName());
    stepPreset (-1, selector);
    EXPECT_EQ (selector.loads.size(), 5u);
}

TEST_F (PresetListTest, SteppingPassesOverFilesTheReaderRefuses)
{
    const auto first = add ("a.plumora");
    const auto last = add ("d.plumora");
    const char* const refused[] = { "b.plumora", "c.plumora" };
    ASSERT_TRUE (root.getChildFile (refused[0]).replaceWithText ("<kiv><unclosed></kiv>"));
    ASSERT_TRUE (root.getChildFile (refused[1]).replaceWithData ("<kiv name=\"\xff\"/>", 15));

    // Starting from a, a forward step tries b and then c, logs one refusal for each in list order,
    // and lands on d.
    ASSERT_TRUE (loadPresetFile (first, selector));
    stepPreset (1, selector);
    ASSERT_EQ (selector.loads.size(), 2u);
    EXPECT_EQ (selector.loads.back().path, last.getFullPathName());
    ASSERT_EQ (selector.refusals.size(), 2u);
    EXPECT_EQ (selector.refusals[0].path, root.getChildFile (refused[0]).getFullPathName());
    EXPECT_TRUE (selector.refusals[1].name.contains ("UTF-8")) << selector.refusals[1].name;

    stepPreset (-1, selector);
    EXPECT_EQ (selector.loads.back().path, first.getFullPathName());

    // Nothing loadable that way: nothing changes.
    ASSERT_TRUE (root.getChildFile ("e.plumora").replaceWithText ("not a document"));
    // From d the only file ahead is e, which is refused, so no load is recorded and currentPath
    // keeps pointing at d.
    ASSERT_TRUE (loadPresetFile (last, selector));
    const auto loads = selector.loads.size();
    stepPreset (1, selector);
    EXPECT_EQ (selector.loads.size(), loads);
    EXPECT_EQ (selector.currentPath, last.getFullPathName());
}

TEST_F (PresetListTest, TheCurrentPathMatchesWhateverItsCase)
{
    add ("Lead.plumora");
    const auto next = add ("Pad.plumora");

    // The stored path differs from the listed file only in letter case, yet it is still matched,
    // so the step goes to the preset after it.
    selector.currentPath = root.getChildFile ("LEAD.plumora").getFullPathName();
    stepPreset (1, selector);
    ASSERT_EQ (selector.loads.size(), 1u);
    EXPECT_EQ (selector.loads.back().path, next.getFullPathName());
}

TEST_F (PresetListTest, AListOfOneOnlyLoadsForwardFromOutside)
{
    const auto only = add ("only.plumora");
    selector.currentPath = "/somewhere/else.plumora";

    stepPreset (-1, selector);
    EXPECT_TRUE (selector.loads.empty());
    stepPreset (1, selector);
    ASSERT_EQ (selector.loads.size(), 1u);
    EXPECT_EQ (selector.loads.back().path, only.getFullPathName());
    stepPreset (1, selector);
    stepPreset (-1, selector);
    EXPECT_EQ (selector.loads.size(), 1u);
}

TEST_F (PresetListTest, LoadingByIndexCountsFromZeroAndIgnoresNumbersPastTheEnd)
{
    add ("p1.plumora");
    const auto third = add ("p3.plumora");
    add ("p2.plumora");

    // Indices count from zero over the sorted list, not over creation order, so p1, p2, p3 makes
    // index 2 the file p3.
    loadPresetFileAt (2, selector);
    ASSERT_EQ (selector.loads.size(), 1u);
    EXPECT_EQ (selector.loads.back().path, third.getFullPathName());

    loadPresetFileAt (3, selector);
    loadPresetFileAt (-1, selector);
    EXPECT_EQ (selector.loads.size(), 1u);
}
