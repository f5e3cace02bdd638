/*
 * Reads numbers by trimming ASCII blanks, dropping one leading '+' and handing the rest to
 * std::from_chars, so no locale and no overflow enter the result. The "whole" readers need the
 * number to fill the trimmed text and give nothing otherwise. The "leading" readers take whatever
 * number opens the text. The JUCE string overloads parse a view of the string's UTF-8 bytes, which
 * stays valid only while that string lives.
 */
#include "state/StrictNumber.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace
{
bool isBlank (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::string_view trimmedStart (std::string_view text) noexcept
{
    while (! text.empty() && isBlank (text.front()))
        text.remove_prefix (1);
    return text;
}

std::string_view trimmed (std::string_view text) noexcept
{
    text = trimmedStart (text);
    while (! text.empty() && isBlank (text.back()))
        text.remove_suffix (1);
    return text;
}

// from_chars takes no '+'; a sign is only worth skipping when a digit or point follows it.
std::string_view withoutPlus (std::string_view text) noexcept
{
    // The '+' stays when it is the whole text or another sign follows it, so "+" and "+-5" still
    // fail in from_chars instead of reading as empty text or as -5.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+')
        text.remove_prefix (1);
    return text;
}

std::string_view utf8Of (const juce::String& text) noexcept
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}
} // namespace

namespace StrictNumber
{
std::optional<double> wholeDouble (std::string_view text)
{
    text = withoutPlus (trimmed (text));
    double value = 0.0;
    const auto [end, error] = std::from_chars (text.data(), text.data() + text.size(), value, std::chars_format::general);
    // The end check refuses trailing text: " 12.5 " gives 12.5 after trimming, but "12.5x" gives
    // nothing.
    if (error != std::errc() || end != text.data() + text.size() || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

std::optional<int> wholeInt (std::string_view text)
{
    text = withoutPlus (trimmed (text));
    int value = 0;
    const auto [end, error] = std::from_chars (text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<double> leadingDouble (std::string_view text)
{
    text = withoutPlus (trimmedStart (text));
    double value = 0.0;
    const auto [end, error] = std::from_chars (text.data(), text.data() + text.size(), value, std::chars_format::general);
    // invalid_argument means no number starts the text, so "abc" reads as 0.0, while "12abc" stops
    // at 'a' and reads as 12.
    if (error == std::errc::invalid_argument)
        return 0.0;
    // "inf" and "nan" parse, and are refused like numbers that do not fit.
    if (error != std::errc() || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

int leadingInt (std::string_view text)
{
    text = withoutPlus (trimmedStart (text));
    const bool negative = ! text.empty() && text.front() == '-';

    // Parsing into long long lets a value just past int's range parse and be clamped below:
    // "3000000000" gives INT_MAX. Only a digit run beyond long long's range reaches the
    // out-of-range branch, which picks an end by the sign.
    long long value = 0;
    const auto [end, error] = std::from_chars (text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range)
        return negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    if (error != std::errc())
        return 0;
    return static_cast<int> (std::clamp<long long> (value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::optional<double> leadingDouble (const juce::String& text)
{
    return leadingDouble (utf8Of (text));
}

int leadingInt (const juce::String& text)
{
    return leadingInt (utf8Of (text));
}
} // namespace StrictNumber
