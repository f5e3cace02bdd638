#pragma once

#include <juce_core/juce_core.h>

/** The one default preset of a presets folder: loaded at start-up and overwritten by "save as
    default". Both ask here, so they agree whatever the letter case of the file's name. */
namespace DefaultPreset
{
/** The default preset directly in root: "default.<ext>" in any letter case, the all-lower-case
    name first when there are several; else the first such file below root in natural path order.
    A non-existent file when there is none. */
juce::File find (const juce::File& root, const juce::String& extensionWithoutDot);

/** Where "save as default" writes: the default directly in root when there is one (its own spelling
    is kept, so no second default appears), else "default.<ext>" in root. */
juce::File saveTarget (const juce::File& root, const juce::String& extensionWithoutDot);
} // namespace DefaultPreset
