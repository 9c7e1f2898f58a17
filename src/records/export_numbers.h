// The export's numbers read and written by hand, digit for digit what the standard
// library's correctly rounded conversions give, without their cost on every field.
#pragma once
#include <string>
#include <string_view>

// The value of a decimal number as written ("-12.5", "007", ".5", "1e3"; no sign "+"): the
// nearest double, as std::from_chars gives it. False, `value` untouched, for a text that
// is no such number or whose value is out of a double's range.
bool readDecimal(std::string_view number, double& value);

// The value with one decimal, rounded as std::to_chars with fixed precision 1 rounds it
// (to the nearest, a tie to the even digit), and never "-0.0". Nothing for a value that
// is not finite.
void appendOneDecimal(std::string& out, double value);
