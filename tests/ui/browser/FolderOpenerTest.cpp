#include <gtest/gtest.h>

#include "ui/browser/BrowserTestSupport.h"
#include "ui/browser/FolderOpener.h"

using BrowserTestSupport::PresetFolder;

TEST (FolderOpener, HandsTheFolderOverAsOneArgumentWithoutAShell)
{
    PresetFolder folder;
    const auto record = folder.file ("received.txt");
    const auto opener = folder.file ("opener.sh");
    ASSERT_TRUE (BrowserTestSupport::writeRecordingOpener (opener, record));

    // A shell that saw this path would expand the variable and the command, end the command at the
    // semicolon, and split at the spaces; the opener gets it as its one argument, as it is.
    const auto awkward = folder.file ("my \"presets\" $HOME $(touch pwned); touch pwned2 'x' `touch pwned3`");
    ASSERT_TRUE (awkward.createDirectory());

    FolderOpener folderOpener (opener.getFullPathName());
    ASSERT_TRUE (folderOpener.open (awkward));
    ASSERT_TRUE (BrowserTestSupport::pumpUntil ([&]
                                                { return record.existsAsFile() && record.getSize() > 0; }));

    EXPECT_EQ (record.loadFileAsString(), "1|" + awkward.getFullPathName());
    for (const auto* name : { "pwned", "pwned2", "pwned3" })
        EXPECT_FALSE (folder.file (name).exists() || juce::File::getCurrentWorkingDirectory().getChildFile (name).exists()) << name;

    EXPECT_FALSE (folderOpener.open (folder.file ("missing")));
}
