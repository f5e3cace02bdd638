#pragma once

#include <juce_core/juce_core.h>

#include "state/ProgramState.h"

/** The program document: one program with everything the user can set. It is both the host's state
    block and the whole content of a preset file. */
class ProgramXml
{
public:
    static constexpr int currentVersion = 8;

    /** Builds the document from the current state. A non-empty preset name first becomes the program
        name. The current preset's tag list is cleaned in place (no repeats ignoring case, no blanks). */
    static juce::XmlElement write (ProgramState& state, const juce::String& presetName);

    /** Applies a document to the state; an absent root or one that is no program changes nothing.
        An empty preset name means a host restore, any other a preset load. */
    static void read (const juce::XmlElement* root, ProgramState& state, const juce::String& presetName);
};
