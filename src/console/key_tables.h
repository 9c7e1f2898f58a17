// The PC keyboard's extended key codes (scan code set 1), per shift state.
#pragma once
#include <cstdint>

#include "console/key_input.h"

enum ShiftState : int { ShiftNormal = 0, ShiftShift = 1, ShiftCtrl = 2, ShiftAlt = 3 };

struct KeyCodeRow {
    ExtendedPair states[4];  // normal, Shift, Ctrl, Alt
};

struct EnhancedKeyRow {
    std::uint8_t scanCode;
    KeyCodeRow codes;
};

constexpr int EnhancedKeyCount = 12;
constexpr int PcKeyCount = 89;  // scan codes 0x00 to 0x58

extern const EnhancedKeyRow enhancedKeyTable[EnhancedKeyCount];
extern const KeyCodeRow pcKeyTable[PcKeyCount];

// The US layout: the scan code of a printable character, and whether Shift makes it.
// False for a character that has no key.
bool scanCodeOfChar(unsigned char ch, std::uint8_t& scanCode, bool& shifted);
