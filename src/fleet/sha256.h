// SHA-256 of a byte string (FIPS 180-4), as 64 lower-case hexadecimal digits: the
// fingerprint by which the fleet database knows a download file it already holds.
#pragma once
#include <string>
#include <string_view>

std::string sha256Hex(std::string_view bytes);
