// SHA-256 as FIPS 180-4 defines it: padding to 512-bit blocks, the message schedule of
// 64 words and the compression with the 64 round constants.
#include "fleet/sha256.h"

#include <array>
#include <cstdint>

namespace {

constexpr std::array<std::uint32_t, 64> RoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr std::array<std::uint32_t, 8> InitialHash = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

constexpr std::size_t BlockBytes = 64;
constexpr std::size_t LengthBytes = 8;

// n must stay between 1 and 31, since at 0 the left shift would be by 32, which is undefined for a
// 32-bit value; the callers here pass 2 to 25.
std::uint32_t rotateRight(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

using HashState = std::array<std::uint32_t, 8>;

// Folds one block into h in place. It reads exactly 64 bytes, so a shorter piece must be padded
// first, and blocks must come in message order because each starts from the hash the last one
// left.
void compressBlock(HashState& h, const unsigned char* block) {
    std::array<std::uint32_t, 64> w{};
    // Joining bytes by shifts gives big-endian words on any host; the cast comes first so that a
    // byte of 0x80 or more is not shifted into the sign bit of an int.
    for (int t = 0; t < 16; ++t)
        w[t] = std::uint32_t(block[4 * t]) << 24 | std::uint32_t(block[4 * t + 1]) << 16 |
               std::uint32_t(block[4 * t + 2]) << 8 | std::uint32_t(block[4 * t + 3]);
    // Runs upwards because each word needs the one two places before it; the sums wrap modulo
    // 2^32, as unsigned arithmetic does.
    for (int t = 16; t < 64; ++t) {
        std::uint32_t s0 = rotateRight(w[t - 15], 7) ^ rotateRight(w[t - 15], 18) ^ (w[t - 15] >> 3);
        std::uint32_t s1 = rotateRight(w[t - 2], 17) ^ rotateRight(w[t - 2], 19) ^ (w[t - 2] >> 10);
        w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    // The rounds work on a copy, because h must still hold the old hash when the result is added
    // to it.
    HashState v = h;
    for (int t = 0; t < 64; ++t) {
        std::uint32_t sum1 = rotateRight(v[4], 6) ^ rotateRight(v[4], 11) ^ rotateRight(v[4], 25);
        std::uint32_t choose = (v[4] & v[5]) ^ (~v[4] & v[6]);
        std::uint32_t t1 = v[7] + sum1 + choose + RoundConstants[t] + w[t];
        std::uint32_t sum0 = rotateRight(v[0], 2) ^ rotateRight(v[0], 13) ^ rotateRight(v[0], 22);
        std::uint32_t majority = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
        std::uint32_t t2 = sum0 + majority;
        // The whole right side is built from the old v before the assignment, so no value is
        // overwritten too early.
        v = {t1 + t2, v[0], v[1], v[2], v[3] + t1, v[4], v[5], v[6]};
    }
    for (int i = 0; i < 8; ++i) h[i] += v[i];
}

}  // namespace

std::string sha256Hex(std::string_view bytes) {
    HashState h = InitialHash;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t whole = bytes.size() / BlockBytes * BlockBytes;
    for (std::size_t at = 0; at < whole; at += BlockBytes) compressBlock(h, data + at);

    // The tail, a 1 bit, zeros, and the length in bits as a 64-bit big-endian number.
    unsigned char tail[2 * BlockBytes] = {};
    // At most 63, so the 0x80 byte always fits; empty input gives 0 and still hashes one padding
    // block.
    std::size_t rest = bytes.size() - whole;
    for (std::size_t i = 0; i < rest; ++i) tail[i] = data[whole + i];
    tail[rest] = 0x80;
    // 55 left-over bytes need 55 + 1 + 8 = 64 and fit one block; 56 need 65 and take two.
    std::size_t tailBytes = rest + 1 + LengthBytes <= BlockBytes ? BlockBytes : 2 * BlockBytes;
    std::uint64_t bits = std::uint64_t(bytes.size()) * 8;
    for (std::size_t i = 0; i < LengthBytes; ++i) tail[tailBytes - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
    for (std::size_t at = 0; at < tailBytes; at += BlockBytes) compressBlock(h, tail + at);

    static constexpr char Digits[] = "0123456789abcdef";
    std::string hex;
    // Highest four bits first, leading zeros kept, so eight digits a word.
    for (std::uint32_t word : h)
        for (int shift = 28; shift >= 0; shift -= 4) hex.push_back(Digits[(word >> shift) & 0xF]);
    return hex;
}
