/*
 * Stands in for the processor side of the preset browser: loadPresetFile records each load of an
 * existing file and makes it current, and the setters let a test or the browser change the current
 * path and name directly.
 */
#pragma once

#include "ui/browser/IKivLoadPresetBrowser.h"

/** Records what the browser loads and keeps the current path and name as the processor would. */
class FakePresetBridge final : public IKivLoadPresetBrowser
{
public:
    void loadPresetFile (juce::String path) override
    {
        const juce::File file (path);
        /* An empty path or a missing file is dropped: nothing is recorded, and the current path
           and name stay as they were. */
        if (path.isEmpty() || ! file.existsAsFile())
            return;
        loads.add (path);
        currentPath = path;
        /* For example ".../Mine/Lead 2.plumora" makes the current name "Lead 2". */
        currentName = file.getFileNameWithoutExtension();
    }
    void discardString (juce::String) override {}
    juce::String getCurrentPresetPath() override { return currentPath; }
    juce::String getCurrentPresetName() override { return currentName; }
    void setCurrentPresetPath (juce::String path) override { currentPath = path; }
    void setCurrentPresetName (juce::String name) override { currentName = name; }

    juce::StringArray loads;
    juce::String currentPath, currentName;
};
