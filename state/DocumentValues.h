#pragma once

#include <juce_core/juce_core.h>

/** Safe readings of a program document's attributes and elements. Documents come from other
    people and other versions: every number is checked before it is narrowed or used. */
namespace DocumentValues
{
/** The attribute as a finite double; the fallback when it is absent, not finite or no number at all
    reads as 0 (JUCE's rule for text that is not a number). */
double finiteDouble (const juce::XmlElement& element, const juce::String& name, double fallback);

/** finiteDouble held in lowest..highest and narrowed to single precision. */
float heldFloat (const juce::XmlElement& element, const juce::String& name, float fallback, float lowest, float highest);

/** finiteDouble held in 0..1 and narrowed: the form every normalised value takes. */
float unitFloat (const juce::XmlElement& element, const juce::String& name, float fallback);

/** A double narrowed to single precision without leaving float's range. */
float narrowed (double value) noexcept;

/** The attribute as an int; fallback when absent. Text beyond int's range never overflows. */
int integer (const juce::XmlElement& element, const juce::String& name, int fallback);

/** First child element whose tag matches, ignoring case; null when there is none. */
const juce::XmlElement* childNamed (const juce::XmlElement& parent, const juce::String& tag);

bool isNamed (const juce::XmlElement& element, const juce::String& tag);
} // namespace DocumentValues
