/*
 * Checks outside bytes against Unicode's table of well-formed UTF-8 and turns them into JUCE
 * strings. firstInvalidByte walks the bytes one sequence at a time through sequenceLength and
 * stops at the first malformed or cut-off one. decodeStrict decodes only bytes that pass that
 * check in full. decodeLatin1 needs no check, because it builds its own two-byte UTF-8 for each
 * byte from 0x80 up.
 */
#include "state/Utf8Text.h"

#include <string>

namespace
{
using Byte = unsigned char;

bool inRange (Byte b, Byte low, Byte high) noexcept
{
    return b >= low && b <= high;
}

/** Length of the well-formed sequence starting at data[0], or 0 when it is not one (the table of
    well-formed byte sequences of the Unicode standard). */
size_t sequenceLength (const Byte* data, size_t available) noexcept
{
    const Byte lead = data[0];
    if (lead < 0x80)
        return 1;

    size_t length = 0;
    Byte secondLow = 0x80, secondHigh = 0xbf;

    // Leads 0xc0 and 0xc1 fall through to return 0, since they could only start overlong two-byte
    // forms.
    if (inRange (lead, 0xc2, 0xdf))
        length = 2;
    else if (lead == 0xe0)
        length = 3, secondLow = 0xa0;
    else if (inRange (lead, 0xe1, 0xec) || inRange (lead, 0xee, 0xef))
        length = 3;
    else if (lead == 0xed)
        length = 3, secondHigh = 0x9f; // no surrogates
    else if (lead == 0xf0)
        length = 4, secondLow = 0x90;
    else if (inRange (lead, 0xf1, 0xf3))
        length = 4;
    else if (lead == 0xf4)
        length = 4, secondHigh = 0x8f; // nothing above U+10FFFF
    else
        return 0;

    // The length is checked before data[1] is read, so a lead at the very end never reads past the
    // buffer.
    if (available < length || ! inRange (data[1], secondLow, secondHigh))
        return 0;
    for (size_t i = 2; i < length; ++i)
        if (! inRange (data[i], 0x80, 0xbf))
            return 0;
    return length;
}
} // namespace

namespace Utf8Text
{
size_t firstInvalidByte (const char* data, size_t size) noexcept
{
    const auto* bytes = reinterpret_cast<const Byte*> (data);
    size_t i = 0;
    while (i < size)
    {
        const auto length = sequenceLength (bytes + i, size - i);
        if (length == 0)
            return i;
        i += length;
    }
    return size;
}

std::optional<juce::String> decodeStrict (const char* data, size_t size)
{
    if (! isStrictUtf8 (data, size))
        return std::nullopt;

    if (size >= 3 && static_cast<Byte> (data[0]) == 0xef && static_cast<Byte> (data[1]) == 0xbb && static_cast<Byte> (data[2]) == 0xbf)
    {
        data += 3;
        size -= 3;
    }

    std::string copy (data, size);
    for (auto& c : copy)
        if (c == '\0')
            c = ' ';
    return juce::String::fromUTF8 (copy.data(), static_cast<int> (copy.size()));
}

juce::String decodeLatin1 (const char* data, size_t size)
{
    std::string utf8;
    utf8.reserve (size * 2);
    for (size_t i = 0; i < size; ++i)
    {
        const auto b = static_cast<Byte> (data[i]);
        if (b == 0)
            utf8 += ' ';
        else if (b < 0x80)
            utf8 += static_cast<char> (b);
        else
        {
            // The top two bits go in the lead and the low six in the continuation byte: 0xe9
            // becomes C3 A9.
            utf8 += static_cast<char> (0xc0 | (b >> 6));
            utf8 += static_cast<char> (0x80 | (b & 0x3f));
        }
    }
    return juce::String::fromUTF8 (utf8.data(), static_cast<int> (utf8.size()));
}
} // namespace Utf8Text
