#pragma once

#include <juce_core/juce_core.h>

/** What the browser, the preset name field and the file dialogs need of the processor. */
class IKivLoadPresetBrowser
{
public:
    virtual void loadPresetFile (juce::String path) = 0;
    virtual void discardString (juce::String text) = 0;
    virtual juce::String getCurrentPresetPath() = 0;
    virtual juce::String getCurrentPresetName() = 0;
    virtual void setCurrentPresetPath (juce::String path) = 0;
    virtual void setCurrentPresetName (juce::String name) = 0;

protected:
    // Owners delete the implementation as its own type.
    ~IKivLoadPresetBrowser() = default;
};
