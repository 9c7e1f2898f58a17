// The enhanced-key table (navigation block, keypad Enter and slash) and the PC table of
// all other keys. A pair whose lead byte is not 0 or 224 stands for a plain character.
#include "console/key_tables.h"

#include <cstring>

namespace {

constexpr ExtendedPair X(int code) { return ExtendedPair{0, static_cast<std::uint8_t>(code)}; }
constexpr ExtendedPair E(int code) { return ExtendedPair{224, static_cast<std::uint8_t>(code)}; }
constexpr ExtendedPair P(int ch) { return ExtendedPair{static_cast<std::uint8_t>(ch), 0}; }
constexpr ExtendedPair None{0, 0};

constexpr KeyCodeRow row(ExtendedPair n, ExtendedPair s, ExtendedPair c, ExtendedPair a) {
    return KeyCodeRow{{n, s, c, a}};
}
// A letter key: plain, plain upper case, control character, Alt gives the scan code.
constexpr KeyCodeRow letter(char lower, int scan) { return row(P(lower), P(lower - 32), P(lower - 96), X(scan)); }
constexpr KeyCodeRow digit(char d, char shifted, ExtendedPair ctrl, int altCode) {
    return row(P(d), P(shifted), ctrl, X(altCode));
}
constexpr KeyCodeRow punct(char ch, char shifted, ExtendedPair ctrl, ExtendedPair alt) {
    return row(P(ch), P(shifted), ctrl, alt);
}
constexpr KeyCodeRow function(int normal, int shift, int ctrl, int alt) {
    return row(X(normal), X(shift), X(ctrl), X(alt));
}
constexpr KeyCodeRow keypad(int code, char digitChar, int ctrlCode) {
    return row(X(code), P(digitChar), X(ctrlCode), None);
}
constexpr KeyCodeRow nothing() { return row(None, None, None, None); }

}  // namespace

const EnhancedKeyRow enhancedKeyTable[EnhancedKeyCount] = {
    {0x1C, row(P(13), P(13), P(10), X(166))},     // keypad Enter
    {0x35, row(P('/'), P('?'), X(149), X(164))},  // keypad /
    {0x47, row(E(71), E(71), E(119), X(151))},    // Home
    {0x48, row(E(72), E(72), E(141), X(152))},    // Up
    {0x49, row(E(73), E(73), E(134), X(153))},    // Page Up
    {0x4B, row(E(75), E(75), E(115), X(155))},    // Left
    {0x4D, row(E(77), E(77), E(116), X(157))},    // Right
    {0x4F, row(E(79), E(79), E(117), X(159))},    // End
    {0x50, row(E(80), E(80), E(145), X(160))},    // Down
    {0x51, row(E(81), E(81), E(118), X(161))},    // Page Down
    {0x52, row(E(82), E(82), E(146), X(162))},    // Insert
    {0x53, row(E(83), E(83), E(147), X(163))},    // Delete
};

const KeyCodeRow pcKeyTable[PcKeyCount] = {
    nothing(),                        // 0x00
    row(P(27), P(27), P(27), X(1)),   // 0x01 Esc
    digit('1', '!', None, 120),       // 0x02
    digit('2', '@', X(3), 121),       // 0x03
    digit('3', '#', None, 122),       // 0x04
    digit('4', '$', None, 123),       // 0x05
    digit('5', '%', None, 124),       // 0x06
    digit('6', '^', P(30), 125),      // 0x07
    digit('7', '&', None, 126),       // 0x08
    digit('8', '*', None, 127),       // 0x09
    digit('9', '(', None, 128),       // 0x0A
    digit('0', ')', None, 129),       // 0x0B
    digit('-', '_', P(31), 130),      // 0x0C
    digit('=', '+', None, 131),       // 0x0D
    row(P(8), P(8), P(127), X(14)),   // 0x0E Backspace
    row(P(9), X(15), X(148), X(15)),  // 0x0F Tab
    letter('q', 0x10),
    letter('w', 0x11),
    letter('e', 0x12),
    letter('r', 0x13),
    letter('t', 0x14),
    letter('y', 0x15),
    letter('u', 0x16),
    letter('i', 0x17),
    letter('o', 0x18),
    letter('p', 0x19),                // 0x10-0x19
    punct('[', '{', P(27), X(26)),    // 0x1A
    punct(']', '}', P(29), X(27)),    // 0x1B
    row(P(13), P(13), P(10), X(28)),  // 0x1C Enter
    nothing(),                        // 0x1D Ctrl
    letter('a', 0x1E),
    letter('s', 0x1F),
    letter('d', 0x20),
    letter('f', 0x21),
    letter('g', 0x22),
    letter('h', 0x23),
    letter('j', 0x24),
    letter('k', 0x25),
    letter('l', 0x26),               // 0x1E-0x26
    punct(';', ':', None, X(39)),    // 0x27
    punct('\'', '"', None, X(40)),   // 0x28
    punct('`', '~', None, X(41)),    // 0x29
    nothing(),                       // 0x2A left Shift
    punct('\\', '|', P(28), X(43)),  // 0x2B
    letter('z', 0x2C),
    letter('x', 0x2D),
    letter('c', 0x2E),
    letter('v', 0x2F),
    letter('b', 0x30),
    letter('n', 0x31),
    letter('m', 0x32),                    // 0x2C-0x32
    punct(',', '<', None, X(51)),         // 0x33
    punct('.', '>', None, X(52)),         // 0x34
    punct('/', '?', None, X(53)),         // 0x35
    nothing(),                            // 0x36 right Shift
    row(P('*'), P('*'), X(150), X(55)),   // 0x37 keypad * (101-key code for Ctrl)
    nothing(),                            // 0x38 Alt
    row(P(' '), P(' '), P(' '), P(' ')),  // 0x39 space
    nothing(),                            // 0x3A Caps Lock
    function(59, 84, 94, 104),
    function(60, 85, 95, 105),
    function(61, 86, 96, 106),
    function(62, 87, 97, 107),
    function(63, 88, 98, 108),
    function(64, 89, 99, 109),
    function(65, 90, 100, 110),
    function(66, 91, 101, 111),
    function(67, 92, 102, 112),
    function(68, 93, 103, 113),          // 0x3B-0x44 F1-F10
    nothing(),                           // 0x45 Num Lock
    nothing(),                           // 0x46 Scroll Lock
    keypad(71, '7', 119),                // 0x47 keypad 7 / Home
    keypad(72, '8', 141),                // 0x48 keypad 8 / Up
    keypad(73, '9', 132),                // 0x49 keypad 9 / PgUp
    row(P('-'), P('-'), X(142), X(74)),  // 0x4A keypad -
    keypad(75, '4', 115),                // 0x4B keypad 4 / Left
    keypad(76, '5', 143),                // 0x4C keypad 5
    keypad(77, '6', 116),                // 0x4D keypad 6 / Right
    row(P('+'), P('+'), X(144), X(78)),  // 0x4E keypad +
    keypad(79, '1', 117),                // 0x4F keypad 1 / End
    keypad(80, '2', 145),                // 0x50 keypad 2 / Down
    keypad(81, '3', 118),                // 0x51 keypad 3 / PgDn
    keypad(82, '0', 146),                // 0x52 keypad 0 / Ins
    keypad(83, '.', 147),                // 0x53 keypad . / Del
    nothing(),
    nothing(),
    nothing(),                            // 0x54-0x56
    row(E(133), E(135), E(137), E(139)),  // 0x57 F11
    row(E(134), E(136), E(138), E(140)),  // 0x58 F12
};

bool scanCodeOfChar(unsigned char ch, std::uint8_t& scanCode, bool& shifted) {
    struct LayoutRow {
        const char* plain;
        const char* withShift;
        std::uint8_t firstScan;
    };
    static constexpr LayoutRow layout[] = {
        {"1234567890-=", "!@#$%^&*()_+", 0x02},
        {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
        {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
        {"\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B},
    };
    if (ch == ' ') {
        scanCode = 0x39;
        shifted = false;
        return true;
    }
    for (const LayoutRow& r : layout) {
        if (ch == 0) break;
        if (const char* at = std::strchr(r.plain, ch)) {
            scanCode = static_cast<std::uint8_t>(r.firstScan + (at - r.plain));
            shifted = false;
            return true;
        }
        if (const char* at = std::strchr(r.withShift, ch)) {
            scanCode = static_cast<std::uint8_t>(r.firstScan + (at - r.withShift));
            shifted = true;
            return true;
        }
    }
    return false;
}
