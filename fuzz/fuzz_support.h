// What the checks share: taking an input apart, a program on a virtual clock in a fresh
// folder, and the failure report.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/test_support.h"

// Ends the run: libFuzzer keeps the input, the replay fails its test.
[[noreturn]] void failCheck(const char* check, const std::string& what);
#define FUZZ_REQUIRE(check, condition, what)      \
    do {                                          \
        if (!(condition)) failCheck(check, what); \
    } while (0)

// Reads an input from the front: single bytes and length-prefixed parts, then the rest.
// Past the end every read gives zeros or empty parts.
struct FuzzInput {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    FuzzInput(const std::uint8_t* d, std::size_t n) : data(d), size(n) {}
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    // A part of up to 255 bytes, its length in the byte before it.
    std::string part() { return take(byte()); }
    // A part of up to 65535 bytes, its length in the two bytes before it (high first).
    std::string longPart() {
        std::size_t high = byte();
        return take(high * 256 + byte());
    }
    // The part up to the next `separator` byte (or the end), the separator dropped.
    std::string partUntil(char separator);
    std::string rest() { return take(size - at); }
    bool empty() const { return at >= size; }

private:
    std::string take(std::size_t n);
};

// A portless program in a fresh temporary folder that is removed with it.
struct FuzzProgram {
    TempFolder folder;
    std::unique_ptr<TestRig> rig = makePortlessRig();
    ProgramState& ps = rig->ps();
};

// The whole screen as text, rows separated by LF.
std::string screenText(const Console& c);
// True when `text` shows a value that is not a finite number: a word "inf", "infinity"
// or "nan" in either case.
bool showsNonFinite(std::string_view text);
std::string printable(std::string_view bytes);

// Keys for a memory terminal from bytes: below 0xE0 the key of that character (Enter,
// Esc, Backspace and the other control characters included), from 0xE0 on one of the
// navigation and function keys. When the script runs out, every read gives Esc.
void pressFuzzKeys(MemoryTerminal& terminal, std::string_view bytes);

// Keeps the screen as it was presented before every key wait and pause: what the user
// saw at each question.
struct FrameLog {
    TerminalBackend inner;
    std::vector<std::string> frames;
    void attach(Console& c);
};
