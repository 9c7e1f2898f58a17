// Terminal input bytes to PC key events. One table holds the byte sequences terminals
// send for keys without a character (xterm and compatibles, tmux/screen, rxvt, the Linux
// console); more can be added at run time from the terminal's own description. A
// sequence that has only begun (a lone ESC, ESC [) waits for a short delay before it is
// taken as what it is so far. The parser never reads a clock or a device: the caller
// feeds the bytes with the time they came and says when no more are waiting.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "console/terminal_backend.h"

constexpr int DefaultEscapeDelayMs = 25;
constexpr int MaxEscapeDelayMs = 10000;
constexpr std::size_t MaxKeySequenceLength = 16;

// xterm's modifier parameter (";5" in ESC [1;5A): 1 plus the bits of the held modifiers.
// The terminal's description names its modified keys with the same number ("kUP5").
constexpr int ModifierShiftBit = 1;
constexpr int ModifierAltBit = 2;
constexpr int ModifierCtrlBit = 4;
constexpr int FirstModifier = 2;  // Shift alone
constexpr int LastModifier = 8;   // Shift, Alt and Ctrl

// The key with the modifiers of an xterm modifier parameter.
KeyEvent withModifier(KeyEvent e, int modifier);

struct KeySequence {
    std::string bytes;
    KeyEvent event;
};

enum class SequenceMatch {
    Complete,  // the bytes begin with a known sequence
    NotMine,   // no known sequence begins the bytes
    Partial,   // the bytes are the beginning of a longer known sequence
};

// Where the parser stands in a control sequence it dropped for its length before its end
// came: the rest of it is dropped as it arrives, so the keys after it are the same
// however the reads were cut.
enum class SequenceSkip { None, Parameters, Intermediates };

struct KeyParser {
    std::vector<KeySequence> table;
    std::string pending;              // bytes not decoded yet
    std::int64_t pendingSinceMs = 0;  // arrival of the oldest undecoded byte (no earlier)
    int escapeDelayMs = DefaultEscapeDelayMs;
    bool utf8 = true;             // false: bytes above 0x7F are Latin-1 characters
    std::deque<KeyEvent> events;  // decoded, not yet taken
    SequenceSkip skipping = SequenceSkip::None;
};

// A parser with the built-in table.
void initKeyParser(KeyParser& p, int escapeDelayMs, bool utf8);

// The delay for a begun sequence from the ESCDELAY environment value (milliseconds);
// the default when it is missing or not a number, at most MaxEscapeDelayMs.
int escapeDelayFrom(const char* text);

// Adds a sequence (it must begin with ESC and have 2 to MaxKeySequenceLength bytes).
// False when it is refused or the table already has it: the built-in meaning stays.
bool addKeySequence(KeyParser& p, std::string_view bytes, const KeyEvent& event);

// Looks for the longest table sequence that begins `bytes`. Complete: `event` and
// `length` tell which. Partial: more bytes could complete a longer sequence; `length`
// is then the longest complete one found so far (0 for none).
SequenceMatch matchKeySequence(const std::vector<KeySequence>& table, std::string_view bytes, KeyEvent& event,
                               std::size_t& length);

// New bytes that came at `nowMs`: every key they complete is queued; a begun sequence
// waits for more bytes or for expireKeyBytes.
void feedKeyBytes(KeyParser& p, std::string_view bytes, std::int64_t nowMs);

// To be called when no more bytes are waiting: a begun sequence older than the delay
// is taken as what it is (a lone ESC is Esc, ESC and one byte is Alt with that key, an
// unfinished control sequence is dropped).
void expireKeyBytes(KeyParser& p, std::int64_t nowMs);

// Milliseconds until expireKeyBytes would decide the begun sequence; -1 when none waits.
int millisUntilExpiry(const KeyParser& p, std::int64_t nowMs);

// Takes the oldest decoded key event. False when none is queued.
bool takeKeyEvent(KeyParser& p, KeyEvent& event);
