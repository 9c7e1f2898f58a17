// Decimal numbers of a few digits are exact as a double quotient (Clinger's fast path):
// both the digits and the power of ten are exact doubles, and one division rounds once.
// A value of less than 2^52 is an exact binary fraction whose tenths integer arithmetic
// counts exactly. Everything else goes to the standard library.
#include "records/export_numbers.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

namespace {

constexpr int ExactPowersOfTen = 23;  // 10^0 to 10^22 are exact doubles
constexpr std::uint64_t ExactMantissaLimit = std::uint64_t{1} << 53;
constexpr std::uint64_t DigitsLimit = ExactMantissaLimit / 10;  // one more digit stays below 2^53

constexpr std::array<double, ExactPowersOfTen> PowersOfTen = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22,
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Digits and an optional fraction only, no more than an exact double holds.
bool readShortDecimal(std::string_view number, double& value) {
    std::size_t at = 0;
    const bool negative = at < number.size() && number[at] == '-';
    if (negative) ++at;
    std::uint64_t digits = 0;
    int fractionDigits = 0;
    bool point = false, any = false;
    for (; at < number.size(); ++at) {
        const char c = number[at];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (!isDigit(c) || digits >= DigitsLimit) return false;
        digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
        any = true;
        if (point) ++fractionDigits;
    }
    if (!any || fractionDigits >= ExactPowersOfTen) return false;
    const double magnitude = static_cast<double>(digits) / PowersOfTen[static_cast<std::size_t>(fractionDigits)];
    value = negative ? -magnitude : magnitude;
    return true;
}

constexpr double ExactTenthsLimit = 4503599627370496.0;  // 2^52: below it a double has a binary fraction
constexpr int FractionBits = 52;
constexpr std::uint64_t FractionMask = (std::uint64_t{1} << FractionBits) - 1;
constexpr int ExponentBias = 1075;  // a normal double is (2^52 + fraction) * 2^(exponent - 1075)
constexpr int WidestShift = 63;     // 10 times a 53-bit mantissa shifted further is below one half

// The value in tenths, rounded to the nearest and a tie to even, from its exact binary
// form; 0 <= magnitude < 2^52.
std::uint64_t roundedTenths(double magnitude) {
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const int exponent = static_cast<int>(bits >> FractionBits);
    const std::uint64_t fraction = bits & FractionMask;
    const std::uint64_t mantissa = exponent == 0 ? fraction : fraction | (FractionMask + 1);
    const int shift = exponent == 0 ? ExponentBias - 1 : ExponentBias - exponent;  // magnitude = mantissa / 2^shift
    if (shift > WidestShift) return 0;
    const std::uint64_t tenfold = mantissa * 10;  // below 2^57
    const std::uint64_t whole = tenfold >> shift;
    const std::uint64_t rest = tenfold & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    return whole + ((rest > half || (rest == half && (whole & 1) != 0)) ? 1 : 0);
}

void appendUnsigned(std::string& out, std::uint64_t value) {
    char text[24];
    auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, static_cast<std::size_t>(result.ptr - text));
}

constexpr std::size_t FixedDoubleChars = 400;  // a double to one decimal, at any size

void appendOneDecimalByLibrary(std::string& out, double value) {
    char text[FixedDoubleChars];
    auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1);
    std::string_view written(text, static_cast<std::size_t>(result.ptr - text));
    out.append(written == "-0.0" ? std::string_view("0.0") : written);
}

}  // namespace

bool readDecimal(std::string_view number, double& value) {
    if (readShortDecimal(number, value)) return true;
    auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    return result.ec == std::errc() && std::isfinite(value);
}

void appendOneDecimal(std::string& out, double value) {
    if (!std::isfinite(value)) return;
    if (std::fabs(value) >= ExactTenthsLimit) return appendOneDecimalByLibrary(out, value);
    const std::uint64_t tenths = roundedTenths(std::fabs(value));
    if (value < 0 && tenths != 0) out.push_back('-');
    appendUnsigned(out, tenths / 10);
    out.push_back('.');
    out.push_back(static_cast<char>('0' + tenths % 10));
}
