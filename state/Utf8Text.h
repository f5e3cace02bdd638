#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include <juce_core/juce_core.h>

/** Bytes from outside becoming text. JUCE's UTF-8 string trusts its bytes (its own validity check
    lets overlong forms through), so nothing from a file, a host or a stream reaches it unchecked. */
namespace Utf8Text
{
/** Where the bytes stop being strict UTF-8: the size when they are valid throughout. Strict means
    no overlong forms, no surrogates, nothing above U+10FFFF and no cut-off sequence. */
size_t firstInvalidByte (const char* data, size_t size) noexcept;

inline bool isStrictUtf8 (const char* data, size_t size) noexcept { return firstInvalidByte (data, size) == size; }

/** The bytes as a string when they are strict UTF-8 (a leading byte-order mark dropped); nothing
    otherwise. A NUL byte becomes a space: a JUCE string would end there. */
std::optional<juce::String> decodeStrict (const char* data, size_t size);

/** Every byte as the Latin-1 character of that number, NUL as a space. Always succeeds. */
juce::String decodeLatin1 (const char* data, size_t size);

/** Whether an XML 1.0 document may hold the character: tab, line feed, carriage return and everything
    from U+0020 on except the surrogates, U+FFFE and U+FFFF. JUCE writes the others as character
    references that a strict reader refuses. */
constexpr bool isXmlCharacter (juce::juce_wchar c) noexcept
{
    const auto u = (uint32_t) c;
    return u == 0x9 || u == 0xa || u == 0xd || (u >= 0x20 && u <= 0xd7ff) || (u >= 0xe000 && u <= 0xfffd)
        || (u >= 0x10000 && u <= 0x10ffff);
}
} // namespace Utf8Text
