/*
 * Checks the ASCII helpers at the edges of their ranges: the values of hex digits, upper-casing
 * and the decimal digit test, each also given characters that must be refused or left alone.
 */
#include "platform/ascii.h"

#include <gtest/gtest.h>

#include <string>

TEST(HexDigit, DigitsAndUpperCaseLetters) {
    const std::string digits = "0123456789ABCDEF";
    for (int v = 0; v < 16; ++v) EXPECT_EQ(hexDigitValue(digits[static_cast<std::size_t>(v)]), v);
}

TEST(HexDigit, LowerCaseLettersAndTheCharactersAroundTheRanges) {
    const std::string lower = "abcdef";
    for (int v = 0; v < 6; ++v) EXPECT_EQ(hexDigitValue(lower[static_cast<std::size_t>(v)]), 10 + v);
    // A std::string rather than a bare literal, so the loop does not visit the closing NUL.
    for (char c : std::string("/:@G`g \x7f")) {
        EXPECT_EQ(hexDigitValue(c), -1) << static_cast<int>(c);
        EXPECT_FALSE(isHexDigit(c)) << static_cast<int>(c);
    }
    // 0xC1 is 'A' with the top bit set: masking to seven bits would give 10.
    EXPECT_EQ(hexDigitValue(static_cast<char>(0xC1)), -1);  // a byte past ASCII is no digit
}

TEST(AsciiCase, OnlyTheLettersAToZChange) {
    struct Case {
        char in, out;
    } cases[] = {{'a', 'A'},
                 {'z', 'Z'},
                 {'A', 'A'},
                 {'`', '`'},
                 {'{', '{'},
                 {'0', '0'},
                 {static_cast<char>(0xE4), static_cast<char>(0xE4)}};
    for (const Case& c : cases) EXPECT_EQ(upperAscii(c.in), c.out) << static_cast<int>(c.in);
    EXPECT_EQ(upperAsciiCode('q'), 'Q');
    EXPECT_EQ(upperAsciiCode(224), 224);
    EXPECT_EQ(upperAsciiCode(-1), -1);
}

TEST(AsciiDigit, TenDigitsAndNothingElse) {
    int digits = 0;
    // Where char is signed, the upper half of these values arrives negative.
    for (int c = 0; c < 256; ++c) digits += isAsciiDigit(static_cast<char>(c)) ? 1 : 0;
    EXPECT_EQ(digits, 10);
    EXPECT_TRUE(isAsciiDigit('0'));
    EXPECT_TRUE(isAsciiDigit('9'));
}
