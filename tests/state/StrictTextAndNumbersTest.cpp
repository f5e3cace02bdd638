/*
 * Tests for the byte and number readers. Utf8Text reports the first invalid byte or decodes the
 * bytes strictly or as Latin-1. StrictNumber reads a leading or whole double or int, refusing or
 * clamping values that do not fit.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "state/StrictNumber.h"
#include "state/Utf8Text.h"

TEST (Utf8Text, AcceptsOnlyWellFormedSequences)
{
    struct Case
    {
        std::string bytes;
        size_t firstInvalid;
    };
    const Case cases[] = {
        { "plain", 5 },
        { "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb9", 9 }, // 2, 3 and 4 bytes
        { "\xf4\x8f\xbf\xbf", 4 },                     // U+10FFFF
        { "a\x80", 1 },
        { "\xc0\xaf", 0 },
        { "\xc1\xba", 0 },
        { "\xe0\x80\xaf", 0 },
        { "\xed\xa0\x80", 0 },
        { "\xf0\x80\x80\xaf", 0 },
        { "\xf4\x90\x80\x80", 0 },
        { "\xf5\x80\x80\x80", 0 },
        { "ab\xe0", 2 },
        { "\xe0"
          "92",
          0 },
        { "\xff", 0 },
    };
    // The expected offset is the input length when every sequence is well formed. Otherwise it is
    // the position of the first byte of the first bad sequence: "a\x80" gives 1 because "a" is
    // fine, and "ab\xe0" gives 2.
    for (const auto& c : cases)
        EXPECT_EQ (Utf8Text::firstInvalidByte (c.bytes.data(), c.bytes.size()), c.firstInvalid) << c.bytes;
}

TEST (Utf8Text, Latin1KeepsEveryByteAsItsCharacter)
{
    const std::string bytes = "gamme \xe0 19 notes \xff";
    const auto text = Utf8Text::decodeLatin1 (bytes.data(), bytes.size());
    EXPECT_EQ (text, juce::String (juce::CharPointer_UTF8 ("gamme \xc3\xa0 19 notes \xc3\xbf")));

    const std::string withNul ("a\0b", 3);
    // A NUL byte comes out as a space in both decoders.
    EXPECT_EQ (Utf8Text::decodeLatin1 (withNul.data(), withNul.size()), "a b");
    EXPECT_EQ (*Utf8Text::decodeStrict (withNul.data(), withNul.size()), "a b");
    // Bytes that are not UTF-8 make decodeStrict return an empty optional rather than a guessed
    // text.
    EXPECT_FALSE (Utf8Text::decodeStrict (bytes.data(), bytes.size()).has_value());
    EXPECT_EQ (*Utf8Text::decodeStrict ("\xef\xbb\xbfx", 4), "x") << "a byte-order mark is dropped";
}

TEST (StrictNumber, ReadsWithoutOverflowAndRefusesWhatDoesNotFit)
{
    constexpr auto intMax = std::numeric_limits<int>::max();
    constexpr auto intMin = std::numeric_limits<int>::min();

    // leadingDouble skips leading spaces and reads the longest number at the front. Text with no
    // number gives 0.0, and "1e" gives 1, because an exponent with no digits is ignored.
    EXPECT_EQ (StrictNumber::leadingDouble ("  12.5abc"), 12.5);
    EXPECT_EQ (StrictNumber::leadingDouble ("+.5"), 0.5);
    EXPECT_EQ (StrictNumber::leadingDouble ("banana"), 0.0);
    EXPECT_EQ (StrictNumber::leadingDouble ("1e"), 1.0);
    // Values too large for a double, infinities and NaN give an empty optional instead of a
    // number.
    for (auto* bad : { "1e9999999999", "-1e9999999999", "1e400", "inf", "-infinity", "nan" })
        EXPECT_FALSE (StrictNumber::leadingDouble (bad).has_value()) << bad;

    // wholeDouble accepts surrounding spaces, but refuses anything else after the number, an empty
    // string and hex.
    EXPECT_EQ (StrictNumber::wholeDouble (" 6900.5 "), 6900.5);
    for (auto* bad : { "6900.5x", "", "1e9999999999", "inf", "0x10" })
        EXPECT_FALSE (StrictNumber::wholeDouble (bad).has_value()) << bad;

    EXPECT_EQ (StrictNumber::leadingInt ("60abc"), 60);
    EXPECT_EQ (StrictNumber::leadingInt (" -7"), -7);
    EXPECT_EQ (StrictNumber::leadingInt ("x"), 0);
    // leadingInt clamps instead of wrapping: 4294967297 is 2^32 + 1, which would wrap to 1, but it
    // gives INT_MAX here.
    EXPECT_EQ (StrictNumber::leadingInt ("4294967297"), intMax);
    EXPECT_EQ (StrictNumber::leadingInt ("99999999999999999999999999"), intMax);
    EXPECT_EQ (StrictNumber::leadingInt ("-99999999999999999999999999"), intMin);
    EXPECT_EQ (StrictNumber::leadingInt ("-2147483648"), intMin);

    EXPECT_EQ (StrictNumber::wholeInt ("+42"), 42);
    // wholeInt refuses a value that does not fit or that has trailing text.
    EXPECT_FALSE (StrictNumber::wholeInt ("4294967297").has_value());
    EXPECT_FALSE (StrictNumber::wholeInt ("42 x").has_value());
}
