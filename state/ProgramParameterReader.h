#pragma once

#include <juce_core/juce_core.h>

class Params;

/** Reads a document's "program" element into the parameters, the program name and the preset path,
    converting the values of older document versions. Effects and arpeggiator settings stay as they
    are while their lock parameters are on; "mtsEnabled" stays while the tuning is locked.

    Every value goes through the parameter's setValueNotifyingHost, so host, engine and editor hear of
    it as of a user change. Numbers from the document are untrusted: anything that is not finite takes
    the attribute's default, and everything is held in 0..1 before it reaches a parameter. */
void readProgram (const juce::XmlElement& program, Params& params, float version, bool tuningLocked);
