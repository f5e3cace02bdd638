#pragma once

#include <functional>
#include <initializer_list>

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "support/FileWriteFaults.h"
#include "support/MessageLoop.h"
#include "support/TemporaryHome.h"

namespace BrowserTestSupport
{
/** A throw-away presets folder. */
class PresetFolder
{
public:
    PresetFolder() : root (juce::File::createTempFile ("lumora-presets")) { root.createDirectory(); }
    ~PresetFolder() { root.deleteRecursively(); }

    /** Writes a preset at a "/"-separated path below the root; a small program document by default. */
    juce::File add (const juce::String& relativePath, const juce::String& rootAttributes = {})
    {
        auto file = root.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<kiv version=\"8\" " + rootAttributes + "/>\r\n");
        return file;
    }

    juce::File addText (const juce::String& relativePath, const juce::String& text)
    {
        auto file = root.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
        return file;
    }

    juce::File file (const juce::String& relativePath) const { return root.getChildFile (relativePath); }

    /** Every file below the root, as "/"-separated relative paths, sorted. */
    juce::StringArray listing() const
    {
        juce::StringArray names;
        for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFiles))
            names.add (entry.getFile().getRelativePathFrom (root));
        names.sort (false);
        return names;
    }

    const juce::File root;

    JUCE_DECLARE_NON_COPYABLE (PresetFolder)
};

/** Runs the message loop until the condition holds or the time is up. */
inline bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 10000)
{
    return MessageLoop::pumpUntil (condition, timeoutMs);
}

/** A save over a file larger than the room a full disk leaves: the file keeps every byte, and the
    one message the save gives (save returns those it gave) names the file and the full disk. */
inline void expectAFullDiskSaveKeepsTheFile (const juce::File& file, const juce::String& fileAsNamed,
                                             const std::function<juce::StringArray()>& save)
{
    juce::MemoryBlock before;
    ASSERT_TRUE (file.loadFileAsData (before));
    ASSERT_GT (before.getSize(), 4096u);

    juce::StringArray messages;
    {
        FileSizeLimit fullDisk (4096);
        messages = save();
    }
    juce::MemoryBlock after;
    file.loadFileAsData (after);
    EXPECT_EQ (after, before);
    ASSERT_EQ (messages.size(), 1) << messages.joinIntoString ("\n");
    EXPECT_TRUE (messages[0].contains (fileAsNamed)) << messages[0];
    EXPECT_TRUE (tellsOfAFullDisk (messages[0])) << messages[0];
}

/** A stand-in for a program that opens folders: it writes the number of its arguments and the first
    one, as "count|first", into the record file. */
inline bool writeRecordingOpener (const juce::File& program, const juce::File& record)
{
    return program.replaceWithText ("#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" + record.getFullPathName() + "'\n", false, false, "\n")
           && program.setExecutePermission (true);
}
} // namespace BrowserTestSupport
