// Code page 437 glyph tables: Unicode for UTF-8 terminals, ASCII and line drawing for the
// rest.
#include "console/cp437.h"

namespace {

constexpr int UpperHalf = 0x80;
constexpr int ControlCount = 0x20;
constexpr std::uint8_t DeleteByte = 0x7F;
constexpr char32_t HouseGlyph = 0x2302;  // shown for 0x7F
constexpr char32_t Blank = 0x20;         // shown for 0x00

// 0x00-0x1F: the PC's glyphs for the control bytes.
constexpr char32_t controlGlyphs[ControlCount] = {
    Blank,  0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

// 0x80-0xFF.
constexpr char32_t upperGlyphs[UpperHalf] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// ASCII stand-ins, same layout as the glyph tables.
constexpr char controlFallback[ControlCount + 1] = " ooVV**o*o*MFdd*><|!PS_|^v><L-^v";
constexpr char upperFallback[UpperHalf + 1] =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--24!<>"
    ":%#|++++++|+++++"
    "++++-++++++++-++"
    "+++++++++++#_||^"
    "aBGpSsutFOOd8fen"
    "=+><||/~o..vn2# ";

// Both ends are included; a single byte has the same first and last.
struct LineGlyphRange {
    std::uint8_t first, last;
    LineGlyph glyph;
};

// Box pieces of every line style map to the single-line shapes of the same position.
constexpr LineGlyphRange lineGlyphs[] = {
    {0x04, 0x04, LineGlyph::Diamond},
    {0x07, 0x07, LineGlyph::Bullet},
    {0x10, 0x10, LineGlyph::RightArrow},
    {0x11, 0x11, LineGlyph::LeftArrow},
    {0x18, 0x18, LineGlyph::UpArrow},
    {0x19, 0x19, LineGlyph::DownArrow},
    {0x1A, 0x1A, LineGlyph::RightArrow},
    {0x1B, 0x1B, LineGlyph::LeftArrow},
    {0x1E, 0x1E, LineGlyph::UpArrow},
    {0x1F, 0x1F, LineGlyph::DownArrow},
    {0x9C, 0x9C, LineGlyph::Sterling},
    {0xB0, 0xB0, LineGlyph::Board},
    {0xB1, 0xB1, LineGlyph::CheckerBoard},
    {0xB2, 0xB2, LineGlyph::Board},
    {0xB3, 0xB3, LineGlyph::VerticalLine},
    {0xB4, 0xB6, LineGlyph::RightTee},
    {0xB7, 0xB8, LineGlyph::UpperRightCorner},
    {0xB9, 0xB9, LineGlyph::RightTee},
    {0xBA, 0xBA, LineGlyph::VerticalLine},
    {0xBB, 0xBB, LineGlyph::UpperRightCorner},
    {0xBC, 0xBE, LineGlyph::LowerRightCorner},
    {0xBF, 0xBF, LineGlyph::UpperRightCorner},
    {0xC0, 0xC0, LineGlyph::LowerLeftCorner},
    {0xC1, 0xC1, LineGlyph::BottomTee},
    {0xC2, 0xC2, LineGlyph::TopTee},
    {0xC3, 0xC3, LineGlyph::LeftTee},
    {0xC4, 0xC4, LineGlyph::HorizontalLine},
    {0xC5, 0xC5, LineGlyph::Cross},
    {0xC6, 0xC7, LineGlyph::LeftTee},
    {0xC8, 0xC8, LineGlyph::LowerLeftCorner},
    {0xC9, 0xC9, LineGlyph::UpperLeftCorner},
    {0xCA, 0xCA, LineGlyph::BottomTee},
    {0xCB, 0xCB, LineGlyph::TopTee},
    {0xCC, 0xCC, LineGlyph::LeftTee},
    {0xCD, 0xCD, LineGlyph::HorizontalLine},
    {0xCE, 0xCE, LineGlyph::Cross},
    {0xCF, 0xD0, LineGlyph::BottomTee},
    {0xD1, 0xD2, LineGlyph::TopTee},
    {0xD3, 0xD4, LineGlyph::LowerLeftCorner},
    {0xD5, 0xD6, LineGlyph::UpperLeftCorner},
    {0xD7, 0xD8, LineGlyph::Cross},
    {0xD9, 0xD9, LineGlyph::LowerRightCorner},
    {0xDA, 0xDA, LineGlyph::UpperLeftCorner},
    {0xDB, 0xDB, LineGlyph::Block},
    {0xE3, 0xE3, LineGlyph::Pi},
    {0xF1, 0xF1, LineGlyph::PlusMinus},
    {0xF2, 0xF2, LineGlyph::GreaterEqual},
    {0xF3, 0xF3, LineGlyph::LessEqual},
    {0xF8, 0xF8, LineGlyph::Degree},
    {0xF9, 0xFA, LineGlyph::Bullet},
    {0xFE, 0xFE, LineGlyph::Block},
};

struct CasePair {
    std::uint8_t small;
    std::uint8_t capital;
};

// Works in one direction only, since several small letters share a plain capital: 0x83, 0x85 and
// 0xA0 all become 'A'.
constexpr CasePair UpperHalfCapitals[] = {
    {0x81, 0x9A}, {0x82, 0x90}, {0x83, 'A'}, {0x84, 0x8E}, {0x85, 'A'}, {0x86, 0x8F}, {0x87, 0x80},
    {0x88, 'E'},  {0x89, 'E'},  {0x8A, 'E'}, {0x8B, 'I'},  {0x8C, 'I'}, {0x8D, 'I'},  {0x91, 0x92},
    {0x93, 'O'},  {0x94, 0x99}, {0x95, 'O'}, {0x96, 'U'},  {0x97, 'U'}, {0x98, 'Y'},  {0xA0, 'A'},
    {0xA1, 'I'},  {0xA2, 'O'},  {0xA3, 'U'}, {0xA4, 0xA5},
};

constexpr char32_t TwoByteLimit = 0x800;  // code points below it take two UTF-8 bytes

}  // namespace

std::uint8_t cp437UpperCase(std::uint8_t byte) {
    if (byte >= 'a' && byte <= 'z') return static_cast<std::uint8_t>(byte - 'a' + 'A');
    for (const CasePair& pair : UpperHalfCapitals)
        if (pair.small == byte) return pair.capital;
    // Capitals end here too, as no capital in the table is also listed as a small letter;
    // converting a text twice changes nothing more.
    return byte;
}

std::string cp437ToUtf8(std::string_view bytes) {
    std::string out;
    // Exact for pure ASCII; an upper-half byte needs two or three bytes, so the string may still
    // grow.
    out.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        // The scan compares bytes as unsigned: where char is signed, an upper-half byte would be
        // negative and pass for a plain one.
        std::size_t plain = at;  // a run of bytes UTF-8 writes as they are, taken whole
        while (plain < bytes.size() && static_cast<unsigned char>(bytes[plain]) < UpperHalf) ++plain;
        out.append(bytes.substr(at, plain - at));
        at = plain;
        // The run may have reached the end of the text, and then there is no byte left to read
        // below.
        if (at == bytes.size()) break;
        char32_t u = cp437ToUnicode(static_cast<unsigned char>(bytes[at++]));
        // Two bytes: 0x81 is U+00FC, written as C3 BC.
        if (u < TwoByteLimit) {
            out.push_back(static_cast<char>(0xC0 | (u >> 6)));
        } else {
            // Three bytes: 0xDB is U+2588, written as E2 96 88. The upper table has nothing above
            // 0xFFFF, so a four-byte form is not needed.
            out.push_back(static_cast<char>(0xE0 | (u >> 12)));
            out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
        }
        // The lowest six bits end both forms.
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
    return out;
}

char32_t cp437ToUnicode(std::uint8_t byte) {
    if (byte < ControlCount) return controlGlyphs[byte];
    if (byte == DeleteByte) return HouseGlyph;
    if (byte >= UpperHalf) return upperGlyphs[byte - UpperHalf];
    return byte;
}

// The control glyphs and the house are not searched, so U+263A gives -1 although byte 0x01 shows
// as it. U+00E9 stands at index 2 of the upper table and gives 0x82.
int unicodeToCp437(char32_t codePoint) {
    if (codePoint >= Blank && codePoint < DeleteByte) return static_cast<int>(codePoint);
    for (int i = 0; i < UpperHalf; ++i) {
        if (upperGlyphs[i] == codePoint) return UpperHalf + i;
    }
    return -1;
}

char cp437AsciiFallback(std::uint8_t byte) {
    if (byte < ControlCount) return controlFallback[byte];
    // 0x7F lies between the two tables and belongs to neither.
    if (byte == DeleteByte) return '^';
    if (byte >= UpperHalf) return upperFallback[byte - UpperHalf];
    return static_cast<char>(byte);
}

LineGlyph cp437LineGlyph(std::uint8_t byte) {
    for (const LineGlyphRange& r : lineGlyphs) {
        // The ranges do not overlap, so their order does not affect the result: 0xBD lies within
        // 0xBC to 0xBE and gives LowerRightCorner.
        if (byte >= r.first && byte <= r.last) return r.glyph;
    }
    return LineGlyph::None;
}
