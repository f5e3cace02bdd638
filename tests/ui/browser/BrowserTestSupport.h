#pragma once

#include <functional>
#include <initializer_list>

#include <juce_events/juce_events.h>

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
} // namespace BrowserTestSupport
