/*
 * Checks that the start-up search for a default preset and the file that "save as default" writes
 * to agree, for each arrangement of files in a temporary preset folder. Each case builds a fresh
 * folder and asks DefaultPreset::find and saveTarget for the plumora extension. It compares both
 * relative paths against the table, then writes to the target and expects find to return that same
 * file.
 */
#include <gtest/gtest.h>

#include "state/DefaultPreset.h"

namespace
{
// Temporary folder that lives for one case; its destructor removes it with everything added, so no
// case sees another's files.
struct Folder
{
    juce::File root = juce::File::createTempFile ("lumora-default");
    Folder() { root.createDirectory(); }
    ~Folder() { root.deleteRecursively(); }
    void add (const juce::String& path)
    {
        // Creates the parent folders first, so nested entries such as Bank/default.plumora can be
        // written.
        root.getChildFile (path).getParentDirectory().createDirectory();
        root.getChildFile (path).replaceWithText ("<kiv/>");
    }
};
} // namespace

TEST (DefaultPreset, StartUpAndSaveAsDefaultAgreeWhateverTheCase)
{
    struct Case
    {
        juce::StringArray files;
        const char* found;  // relative path, "" for none
        const char* target; // where "save as default" writes
    };
    // Reading the table: when Default.plumora and default.plumora both exist, the lower-case name
    // wins for both search and save. A default found only in a subfolder is loaded, but a save
    // still goes to the top level.
    const Case cases[] = {
        { {}, "", "default.plumora" },
        { { "Default.plumora" }, "Default.plumora", "Default.plumora" },
        { { "DEFAULT.PLUMORA" }, "DEFAULT.PLUMORA", "DEFAULT.PLUMORA" },
        { { "Default.plumora", "default.plumora" }, "default.plumora", "default.plumora" },
        { { "Bank/default.plumora" }, "Bank/default.plumora", "default.plumora" },
        { { "Bank/default.plumora", "Default.plumora" }, "Default.plumora", "Default.plumora" },
        { { "defaults.plumora", "Bank/x.plumora" }, "", "default.plumora" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.files.joinIntoString (", "));
        Folder folder;
        for (const auto& f : c.files)
            folder.add (f);

        const auto found = DefaultPreset::find (folder.root, "plumora");
        const auto target = DefaultPreset::saveTarget (folder.root, "plumora");
        EXPECT_EQ (found.existsAsFile() ? found.getRelativePathFrom (folder.root) : juce::String(), c.found);
        EXPECT_EQ (target.getRelativePathFrom (folder.root), c.target);

        // After a save the start-up search finds exactly what was written.
        target.replaceWithText ("<kiv saved=\"1\"/>");
        EXPECT_EQ (DefaultPreset::find (folder.root, "plumora"), target);
    }
}
