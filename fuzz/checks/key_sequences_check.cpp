// Terminal input into key events: the keys must not depend on how the bytes were cut
// into reads (as long as no delay passes between them), whatever the bytes are.
#include <string>
#include <vector>

#include "console/key_sequences.h"
#include "fuzz/fuzz_checks.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr const char* Name = "key_sequences";
constexpr std::int64_t LaterMs = 60000;  // long past any delay

bool sameEvent(const KeyEvent& a, const KeyEvent& b) {
    return a.scanCode == b.scanCode && a.enhanced == b.enhanced && a.shift == b.shift && a.ctrl == b.ctrl &&
           a.alt == b.alt && a.character == b.character;
}

std::string describe(const std::vector<KeyEvent>& events) {
    std::string text;
    for (const KeyEvent& e : events)
        text += std::to_string(e.scanCode) + (e.enhanced ? "e" : "") + (e.shift ? "S" : "") + (e.ctrl ? "C" : "") +
                (e.alt ? "A" : "") + ":" + std::to_string(e.character) + " ";
    return text;
}

KeyParser builtParser(bool utf8) {
    KeyParser p;
    initKeyParser(p, DefaultEscapeDelayMs, utf8);
    return p;
}

// The keys of `bytes` fed in pieces of the given lengths (the last piece takes the rest),
// all at one moment, then decided after the delay.
std::vector<KeyEvent> keysOf(const std::string& bytes, const std::vector<std::size_t>& pieces, bool utf8) {
    // Built once: the table does not change, and building it costs more than a check.
    static const KeyParser fresh[2] = {builtParser(false), builtParser(true)};
    KeyParser parser = fresh[utf8 ? 1 : 0];
    std::size_t at = 0;
    for (std::size_t length : pieces) {
        if (at >= bytes.size()) break;
        feedKeyBytes(parser, std::string_view(bytes).substr(at, length), 0);
        at += length;
    }
    if (at < bytes.size()) feedKeyBytes(parser, std::string_view(bytes).substr(at), 0);
    expireKeyBytes(parser, LaterMs);
    std::vector<KeyEvent> events;
    KeyEvent e;
    while (takeKeyEvent(parser, e)) events.push_back(e);
    FUZZ_REQUIRE(Name, parser.pending.empty(), "bytes left undecided after the delay");
    return events;
}

void requireSame(const std::vector<KeyEvent>& whole, const std::vector<KeyEvent>& cut, const std::string& bytes,
                 const char* how) {
    bool same = whole.size() == cut.size();
    for (std::size_t i = 0; same && i < whole.size(); ++i) same = sameEvent(whole[i], cut[i]);
    FUZZ_REQUIRE(
        Name, same,
        std::string(how) + " gave other keys for " + printable(bytes) + ": " + describe(whole) + "| " + describe(cut));
}

}  // namespace

void checkKeySequences(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    bool utf8 = (in.byte() & 1) == 0;
    std::string cuts = in.part();
    std::string bytes = in.rest();
    std::vector<KeyEvent> whole = keysOf(bytes, {}, utf8);
    std::vector<std::size_t> pieces;
    for (char c : cuts) pieces.push_back(static_cast<std::uint8_t>(c) % 80 + 1);
    requireSame(whole, keysOf(bytes, pieces, utf8), bytes, "reads cut as given");
    requireSame(whole, keysOf(bytes, std::vector<std::size_t>(bytes.size(), 1), utf8), bytes, "one byte per read");
}
