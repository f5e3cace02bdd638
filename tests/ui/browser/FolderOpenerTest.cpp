#include <gtest/gtest.h>

#include <map>

#include "support/ProcessFaults.h"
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

namespace
{
/** Sets the process's SIGCHLD disposition for the scope, as a host may, and restores it. */
struct ScopedChildSignal
{
    explicit ScopedChildSignal (void (*handler) (int))
    {
        struct sigaction wanted {};
        wanted.sa_handler = handler;
        ::sigemptyset (&wanted.sa_mask);
        ::sigaction (SIGCHLD, &wanted, &previous);
    }
    ~ScopedChildSignal() { ::sigaction (SIGCHLD, &previous, nullptr); }

    struct sigaction previous {};
};
} // namespace

TEST (FolderOpener, LeavesNoChildProcessBehind)
{
    PresetFolder folder;
    const auto record = folder.file ("pid.txt");
    const auto opener = folder.file ("opener.sh");
    ASSERT_TRUE (BrowserTestSupport::writeRecordingOpener (opener, folder.file ("received.txt"), record));
    const auto zombiesBefore = zombieChildren();

    // A host that ignores SIGCHLD has its children reaped by the system: a wait for one finds none.
    for (const auto disposition : { SIG_DFL, SIG_IGN })
    {
        SCOPED_TRACE (disposition == SIG_IGN ? "SIGCHLD ignored" : "SIGCHLD default");
        const ScopedChildSignal host (disposition);
        FolderOpener folderOpener (opener.getFullPathName());
        for (int use = 0; use < 2; ++use)
        {
            record.deleteFile();
            ASSERT_TRUE (folderOpener.open (folder.root));
            ASSERT_TRUE (BrowserTestSupport::pumpUntil ([&]
                                                        { return record.loadFileAsString().trim().getIntValue() > 0; }));
            const auto openerPid = (pid_t) record.loadFileAsString().trim().getIntValue();
            ASSERT_TRUE (BrowserTestSupport::pumpUntil ([&]
                                                        { return hasEnded (openerPid); }));
            EXPECT_EQ (zombieChildren(), zombiesBefore);
        }

        // A program that cannot be started is told.
        EXPECT_FALSE (FolderOpener (folder.file ("no such opener").getFullPathName()).open (folder.root));
        EXPECT_FALSE (FolderOpener (folder.file ("received.txt").getFullPathName()).open (folder.root)); // not executable
        EXPECT_EQ (zombieChildren(), zombiesBefore);
    }
}

TEST (FolderOpener, TheOpenerHoldsNoneOfTheHostsDescriptors)
{
    PresetFolder folder;
    const auto record = folder.file ("descriptors.txt");
    const auto opener = folder.file ("opener.sh");
    // Lists the descriptors the opener's shell holds, one "number -> target" a line.
    ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\nls -l /proc/$$/fd > '" + record.getFullPathName() + ".part'\nmv '"
                                             + record.getFullPathName() + ".part' '" + record.getFullPathName() + "'\n",
                                         false, false, "\n")
                 && opener.setExecutePermission (true));

    // What a host or another plug-in holds without close-on-exec: one low, one far up.
    const auto hostFile = folder.file ("host's file");
    ASSERT_TRUE (hostFile.replaceWithText ("held"));
    const int low = ::open (hostFile.getFullPathName().toRawUTF8(), O_RDONLY);
    ASSERT_GE (low, 0);
    const int high = ::dup2 (low, 900);
    ASSERT_EQ (high, 900);

    const auto opened = FolderOpener (opener.getFullPathName()).open (folder.root);
    ::close (low);
    ::close (high);
    ASSERT_TRUE (opened);
    ASSERT_TRUE (BrowserTestSupport::pumpUntil ([&] { return record.existsAsFile(); }));

    const auto listing = record.loadFileAsString();
    EXPECT_FALSE (listing.contains (hostFile.getFullPathName())) << listing;
    std::map<int, juce::String> targets;
    for (const auto& line : juce::StringArray::fromLines (listing))
        if (line.contains (" -> "))
            targets[line.upToFirstOccurrenceOf (" -> ", false, false).fromLastOccurrenceOf (" ", false, false).getIntValue()]
                = line.fromFirstOccurrenceOf (" -> ", false, false);
    // Standard output is the listing itself here.
    for (const int standard : { 0, 2 })
        EXPECT_EQ (targets[standard], "/dev/null") << standard << "\n" << listing;
}
