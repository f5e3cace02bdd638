#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A button in momentary mode is on exactly while it is held: the press turns it on and the release
    turns it off, each announced to its listeners, onClick and parameter attachment. A disabled
    button ignores the press. */
struct KivMomentaryPress
{
    static void press (juce::Button& button);
    static void release (juce::Button& button);

    /** Releases every momentary button and ends every slider drag under root that is still held, so
        no parameter stays touched when the controls go away with the mouse button down. Call it
        before the bindings are destroyed. */
    static void releaseAllHeld (juce::Component& root);
};
