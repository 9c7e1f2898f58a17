// The export's own number reading and writing against the standard library's correctly
// rounded conversions: the same double from the same text, the same digits from the same
// double, over tables of hard cases and many generated values.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "records/export_numbers.h"

namespace {

constexpr unsigned Seed = 20261221;
constexpr int GeneratedCount = 200000;

// What the standard library reads, or nothing.
bool libraryValue(const std::string& text, double& value) {
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc();
}

void expectReadsAsLibrary(const std::string& text) {
    double expected = 0.0, got = 0.0;
    const bool expectedOk = libraryValue(text, expected);
    ASSERT_EQ(readDecimal(text, got), expectedOk) << text;
    if (expectedOk) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(expected)) << text;
    }
}

// The library's digits, as the export wrote them before: nothing where not finite.
std::string libraryOneDecimal(double value) {
    if (!std::isfinite(value)) return "";
    char text[400];
    auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1);
    std::string written(text, static_cast<std::size_t>(result.ptr - text));
    return written == "-0.0" ? "0.0" : written;
}

void expectWritesAsLibrary(double value) {
    std::string got = "x";
    appendOneDecimal(got, value);
    EXPECT_EQ(got, "x" + libraryOneDecimal(value)) << std::hexfloat << value;
}

std::string digits(std::mt19937& random, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text.push_back(static_cast<char>('0' + random() % 10));
    return text;
}

// Numbers as download files and damaged ones carry them: signs, leading zeros, long
// fractions, a point with nothing on one side, exponents.
std::string generatedNumber(std::mt19937& random) {
    std::string text = random() % 4 == 0 ? "-" : "";
    const int integerDigits = static_cast<int>(random() % 21);
    const int fractionDigits = static_cast<int>(random() % 26);
    text += digits(random, integerDigits);
    if (fractionDigits > 0 || random() % 8 == 0) text += "." + digits(random, fractionDigits);
    if (random() % 16 == 0) text += (random() % 2 ? "e-" : "e") + std::to_string(random() % 400);
    return text;
}

TEST(ExportNumbers, ReadsTheSameDoubleAsTheLibrary) {
    const std::vector<std::string> table = {
        "0",
        "-0",
        "007",
        ".5",
        "5.",
        "-.5",
        "99.622526",
        "40.7",
        "-4.9",
        "9007199254740991",
        "9007199254740993",
        "900719925474099.1",
        "0.1000000000000000000001",
        "1234567890123456789012",
        "0.3",
        "2.2250738585072014e-308",
        "1e308",
        "1e309",
        "1e-400",
        "123.456e2",
        "",
        "-",
        ".",
        "-.",
    };
    for (const std::string& text : table) expectReadsAsLibrary(text);
    std::mt19937 random(Seed);
    for (int i = 0; i < GeneratedCount; ++i) expectReadsAsLibrary(generatedNumber(random));
}

TEST(ExportNumbers, WritesTheSameOneDecimalDigitsAsTheLibrary) {
    const std::vector<double> table = {
        0.0,
        -0.0,
        0.05,
        -0.05,
        0.25,
        -0.25,
        0.75,
        2.5,
        0.15,
        1.25,
        0.45,
        99.95,
        -32.05,
        1e-320,
        4503599627370495.5,
        4503599627370496.0,
        9.2e18,
        1e60,
        -1e300,
        32.0 + 1.8 * 40.7,
        32.0 + 1.8 * -4.9,
        32.0 + 1.8 * 1.7e308,
    };
    for (double value : table) expectWritesAsLibrary(value);
    std::mt19937_64 random(Seed);
    for (int i = 0; i < GeneratedCount; ++i) {
        double bits = std::bit_cast<double>(random());
        if (std::isfinite(bits)) expectWritesAsLibrary(bits);
        // Tenths and near ties, the Fahrenheit values of Celsius values of one decimal.
        const double tenths = static_cast<double>(static_cast<std::int64_t>(random() % 20000001) - 10000000);
        expectWritesAsLibrary(tenths / 10.0);
        expectWritesAsLibrary((tenths + 0.5) / 10.0);
        expectWritesAsLibrary(std::nextafter((tenths + 0.5) / 10.0, 0.0));
        expectWritesAsLibrary(32.0 + 1.8 * (tenths / 100.0));
    }
}

TEST(ExportNumbers, WritesNothingForWhatIsNotFinite) {
    std::string out;
    appendOneDecimal(out, HUGE_VAL);
    appendOneDecimal(out, -HUGE_VAL);
    appendOneDecimal(out, std::nan(""));
    EXPECT_EQ(out, "");
}

}  // namespace
