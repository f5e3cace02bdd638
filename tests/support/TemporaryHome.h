#pragma once

#include <cstdlib>

#include <juce_core/juce_core.h>

/** Points HOME at a fresh folder for the life of the object, so settings and presets written by a
    test never reach the real home folder, and gives a separate folder to stand in for the one the
    plug-in module sits in. */
class TemporaryHome
{
public:
    TemporaryHome()
        : root (juce::File::createTempFile ("lumora-home")),
          previousHome (juce::SystemStats::getEnvironmentVariable ("HOME", {}))
    {
        root.createDirectory();
        home().createDirectory();
        moduleFolder().createDirectory();
        setenv ("HOME", home().getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryHome()
    {
        if (previousHome.isNotEmpty())
            setenv ("HOME", previousHome.toRawUTF8(), 1);
        root.deleteRecursively();
    }

    juce::File home() const { return root.getChildFile ("home"); }
    juce::File moduleFolder() const { return root.getChildFile ("module"); }
    juce::File settingsFile() const { return home().getChildFile ("Halcyra/Kiv-Lumora.xml"); }
    juce::File fallbackPresets() const { return home().getChildFile ("Halcyra/Kiv-Lumora/presets"); }
    juce::File scratch (const juce::String& name) const { return root.getChildFile (name); }

private:
    juce::File root;
    juce::String previousHome;

    JUCE_DECLARE_NON_COPYABLE (TemporaryHome)
};
