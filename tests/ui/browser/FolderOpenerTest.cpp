#include <gtest/gtest.h>

#include "ui/browser/BrowserTestSupport.h"
#include "ui/browser/FolderOpener.h"

using BrowserTestSupport::PresetFolder;

TEST (FolderOpener, HandsTheFolderOverAsOneArgumentWithoutAShell)
{
    PresetFolder folder;
    const auto record = folder.file ("received.txt");
    const auto opener = folder.file ("opener.sh");
    ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" + record.getFullPathName() + "'\n", false, false, "\n"));
    ASSERT_TRUE (opener.setExecutePermission (true));

    // A shell that saw this path would expand the variable and the command, and split at the spaces.
    const auto awkward = folder.file ("my \"presets\" $HOME $(touch pwned) 'x'");
    ASSERT_TRUE (awkward.createDirectory());

    FolderOpener folderOpener (opener.getFullPathName());
    juce::StringArray expectedCommand;
    expectedCommand.add (opener.getFullPathName());
    expectedCommand.add (awkward.getFullPathName());
    EXPECT_EQ (folderOpener.commandFor (awkward), expectedCommand);
    ASSERT_TRUE (folderOpener.open (awkward));
    ASSERT_TRUE (BrowserTestSupport::pumpUntil ([&]
                                                { return record.existsAsFile() && record.getSize() > 0; }));

    EXPECT_EQ (record.loadFileAsString(), "1|" + awkward.getFullPathName());
    EXPECT_FALSE (folder.file ("pwned").exists());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());

    EXPECT_FALSE (folderOpener.open (folder.file ("missing")));
}
