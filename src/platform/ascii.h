// The ASCII character classes the program compares by: digits, hexadecimal digits and
// letter case, the same whatever locale the environment chose.
#pragma once

constexpr bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

constexpr bool isAsciiLower(char c) { return c >= 'a' && c <= 'z'; }

constexpr char upperAscii(char c) { return isAsciiLower(c) ? static_cast<char>(c - 'a' + 'A') : c; }

// A key code or character as an int: a lower-case ASCII letter in upper case, any other
// code unchanged.
constexpr int upperAsciiCode(int code) { return code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code; }

// The value of a hexadecimal digit in either case, or -1.
constexpr int hexDigitValue(char c) {
    if (isAsciiDigit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

constexpr bool isHexDigit(char c) { return hexDigitValue(c) >= 0; }
