// Code page 437, the character set of the PC text screen: the Unicode glyph of every
// byte (control bytes included, so none ever reaches a terminal as a control), the way
// back from a typed Unicode character, and plain ASCII stand-ins for terminals whose
// locale cannot show the glyphs.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The line-drawing and symbol shapes a terminal can draw without Unicode (curses offers
// them as its alternate character set). None: use the ASCII stand-in.
enum class LineGlyph : std::uint8_t {
    None,
    HorizontalLine,
    VerticalLine,
    UpperLeftCorner,
    UpperRightCorner,
    LowerLeftCorner,
    LowerRightCorner,
    LeftTee,
    RightTee,
    BottomTee,
    TopTee,
    Cross,
    Block,
    Board,
    CheckerBoard,
    Diamond,
    Degree,
    PlusMinus,
    Bullet,
    LeftArrow,
    RightArrow,
    UpArrow,
    DownArrow,
    LessEqual,
    GreaterEqual,
    Pi,
    Sterling,
};

// The Unicode code point a code page 437 byte shows as. 0x00 shows as a blank.
char32_t cp437ToUnicode(std::uint8_t byte);

// The code page 437 byte of a typed character: printable ASCII as itself, other
// characters only when the code page has them in its upper half. -1 when it has none.
int unicodeToCp437(char32_t codePoint);

// A printable ASCII character that stands in for the byte on a terminal without Unicode:
// box lines as '+', '-' and '|', the full block 0xDB as '#', accented letters as their
// base letter. ASCII itself stays as it is.
char cp437AsciiFallback(std::uint8_t byte);

// The alternate-character-set shape closest to the byte, or None.
LineGlyph cp437LineGlyph(std::uint8_t byte);

// The capital letter of a code page 437 byte: a-z, and the accented small letters of the
// upper half (ü to Ü, é to É, ñ to Ñ, ...). A letter the code page has no capital for
// becomes its plain capital (â to A), as the upper-case table of DOS for this code page
// has it. Every other byte stays as it is.
std::uint8_t cp437UpperCase(std::uint8_t byte);

// Code page 437 text as UTF-8: the upper half becomes its Unicode characters; the bytes
// below 0x80 (line ends and form feeds of a printout included) stay as they are.
std::string cp437ToUtf8(std::string_view bytes);
