#pragma once

#include <optional>
#include <string_view>

#include <juce_core/juce_core.h>

/** Numbers read from text that came from outside (documents, tuning files, settings). Built on
    std::from_chars: no digit run, however long, can overflow or take unbounded time, and a value
    out of range is reported instead of wrapped. */
namespace StrictNumber
{
/** The whole text (blanks around it allowed, one leading '+' allowed) as a finite double; nothing
    when it is no number, has anything after the number, or does not fit. */
std::optional<double> wholeDouble (std::string_view text);

/** The whole text as an integer in int's range; nothing otherwise. */
std::optional<int> wholeInt (std::string_view text);

/** The number at the start of the text after leading blanks, as JUCE reads "12abc" as 12; text that
    does not start with a number reads as 0. Nothing when the number does not fit a finite double. */
std::optional<double> leadingDouble (std::string_view text);

/** The same for integers; a digit run beyond int's range is held at int's ends. */
int leadingInt (std::string_view text);

/** Overloads for JUCE strings (read as their UTF-8 bytes) and plain C strings. */
std::optional<double> leadingDouble (const juce::String& text);
int leadingInt (const juce::String& text);
inline std::optional<double> leadingDouble (const char* text) { return leadingDouble (std::string_view (text)); }
inline int leadingInt (const char* text) { return leadingInt (std::string_view (text)); }
} // namespace StrictNumber
