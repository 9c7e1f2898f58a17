// Code page 437 glyphs: the banner's box characters, control bytes, the way back from
// typed characters, and the ASCII stand-ins.
#include "console/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// The glyphs are compared as 32-bit numbers, so a mismatch is reported as two code points.
TEST(Cp437, GlyphsOfBannerControlAndUpperBytes) {
    // The byte is held as an int because the failure message streams it: 0x82 prints as 130, where
    // a uint8_t would print as a raw character.
    const struct {
        int byte;
        char32_t want;
    } cases[] = {
        {0x00, U' '}, {0x01, U'☺'}, {0x02, U'☻'}, {0x07, U'•'}, {0x0A, U'◙'}, {0x0D, U'♪'},      {0x1B, U'←'},
        {0x1F, U'▼'}, {0x20, U' '}, {'A', U'A'},  {'~', U'~'},  {0x7F, U'⌂'}, {0x80, U'Ç'},      {0x82, U'é'},
        {0x9E, U'₧'}, {0xB3, U'│'}, {0xB8, U'╕'}, {0xBE, U'╛'}, {0xCD, U'═'}, {0xD4, U'╘'},      {0xD5, U'╒'},
        {0xDB, U'█'}, {0xE0, U'α'}, {0xE1, U'ß'}, {0xF8, U'°'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<std::uint32_t>(cp437ToUnicode(static_cast<std::uint8_t>(c.byte))),
                  static_cast<std::uint32_t>(c.want))
            << "byte " << c.byte;
    }
}

TEST(Cp437, EveryByteShowsAsAPrintableGlyphAndAllDiffer) {
    std::set<char32_t> seen;
    // Byte 0 is left out because it shows as a blank, as 0x20 does, and would fail the check for
    // distinct glyphs below.
    for (int b = 1; b < 256; ++b) {
        char32_t cp = cp437ToUnicode(static_cast<std::uint8_t>(b));
        EXPECT_GE(cp, U' ') << "byte " << b;  // nothing the terminal would obey
        EXPECT_NE(cp, U'\x7f') << "byte " << b;
        // 0x80 to 0x9F are the C1 control codes. The bound stops short of 0xA0 because byte 0xFF
        // shows as the no-break space U+00A0.
        EXPECT_FALSE(cp >= 0x80 && cp < 0xA0) << "byte " << b;
        // insert reports false for a glyph already seen. Two bytes sharing a glyph could not both
        // survive the round trip in the next test.
        EXPECT_TRUE(seen.insert(cp).second) << "byte " << b << " shares its glyph";
    }
}

TEST(Cp437, TypedCharactersMapBackToTheUpperHalfOnly) {
    for (int b = 0x80; b < 256; ++b) {
        EXPECT_EQ(unicodeToCp437(cp437ToUnicode(static_cast<std::uint8_t>(b))), b) << "byte " << b;
    }
    // Plain ASCII maps to itself, while a character that code page 437 lacks, such as the euro
    // sign, gives -1.
    EXPECT_EQ(unicodeToCp437(U'q'), 'q');
    EXPECT_EQ(unicodeToCp437(U'☺'), -1);  // a control byte's glyph is not a typed character
    EXPECT_EQ(unicodeToCp437(U'€'), -1);
    // Control characters give -1 too, although bytes 0x7F and 0x09 have glyphs of their own.
    EXPECT_EQ(unicodeToCp437(U'\x7f'), -1);
    EXPECT_EQ(unicodeToCp437(U'\t'), -1);
}

TEST(Cp437, AsciiStandInsArePrintable) {
    for (int b = 0; b < 256; ++b) {
        char c = cp437AsciiFallback(static_cast<std::uint8_t>(b));
        // Where char is signed, an upper byte handed back unchanged would be negative and fail the
        // lower bound.
        EXPECT_TRUE(c >= ' ' && c <= '~') << "byte " << b;
        if (b >= 0x20 && b < 0x7F) {
            EXPECT_EQ(c, static_cast<char>(b));
        }
    }
    const struct {
        int byte;
        char want;
    } cases[] = {
        {0xB3, '|'}, {0xBA, '|'}, {0xC4, '-'}, {0xCD, '-'}, {0xD5, '+'}, {0xB8, '+'}, {0xD4, '+'},
        {0xBE, '+'}, {0xC5, '+'}, {0xDB, '#'}, {0x82, 'e'}, {0x8E, 'A'}, {0x00, ' '}, {0xFF, ' '},
    };
    for (const auto& c : cases) EXPECT_EQ(cp437AsciiFallback(static_cast<std::uint8_t>(c.byte)), c.want) << c.byte;
}

TEST(Cp437, LineShapesOfTheBoxCharacters) {
    const struct {
        int byte;
        LineGlyph want;
    } cases[] = {
        {0xB3, LineGlyph::VerticalLine},
        {0xBA, LineGlyph::VerticalLine},
        {0xC4, LineGlyph::HorizontalLine},
        {0xCD, LineGlyph::HorizontalLine},
        {0xD5, LineGlyph::UpperLeftCorner},
        {0xC9, LineGlyph::UpperLeftCorner},
        {0xB8, LineGlyph::UpperRightCorner},
        {0xBB, LineGlyph::UpperRightCorner},
        {0xD4, LineGlyph::LowerLeftCorner},
        {0xC8, LineGlyph::LowerLeftCorner},
        {0xBE, LineGlyph::LowerRightCorner},
        {0xD9, LineGlyph::LowerRightCorner},
        {0xC3, LineGlyph::LeftTee},
        {0xB4, LineGlyph::RightTee},
        {0xC2, LineGlyph::TopTee},
        {0xC1, LineGlyph::BottomTee},
        {0xCE, LineGlyph::Cross},
        {0xDB, LineGlyph::Block},
        {'A', LineGlyph::None},
        {0x82, LineGlyph::None},
    };
    for (const auto& c : cases) EXPECT_EQ(cp437LineGlyph(static_cast<std::uint8_t>(c.byte)), c.want) << c.byte;
}

}  // namespace
