// The memory backend for tests: shows nothing, delivers key events from a script. A
// scripted key may wait for a moment on the console's clock (a virtual clock advances to
// it), so a test can press Esc in the middle of a transfer. When the script is used up
// every read delivers Esc, so no flow can hang; `readsPastEnd` tells the test.
#pragma once
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/key_sequences.h"

struct ScriptedKey {
    KeyEvent event;
    std::int64_t notBeforeMicros = 0;  // the key is there from this clock time on
    bool atKeyWait = false;            // and only once the program waits for a key
};

// Terminal input as a terminal sends it (escape sequences, ESC as the Alt prefix),
// decoded by the key sequence parser.
struct ScriptedBytes {
    std::string bytes;
    std::int64_t atMicros = 0;  // the bytes are there from this clock time on
};

struct MemoryTerminal {
    std::deque<ScriptedKey> script;
    std::deque<ScriptedBytes> byteScript;
    KeyParser parser;  // decodes byteScript
    bool parserStarted = false;
    int readsPastEnd = 0;
    int bells = 0;
    int presents = 0;
    int suspensions = 0;                     // Ctrl+Z at a key read: the job would have stopped
    bool inKeyWait = false;                  // a read without a time limit is under way
    std::int64_t exhaustedSinceMicros = -1;  // clock time the script ran out, -1 while keys remain
    Clock* clock = nullptr;
    // The screen as last presented, and as it was when the program first waited for a key
    // (a read without a time limit) at or after `watchFromMicros`: what the user sees
    // then. Fixed arrays, so tests that make allocations fail are not disturbed.
    char shown[ScreenRows][ScreenColumns] = {};
    std::int64_t watchFromMicros = -1;  // -1: no watch
    bool waitSeen = false;
    std::int64_t waitSeenAtMicros = 0;
    char waitScreen[ScreenRows][ScreenColumns] = {};
    // What was shown each time the program waited for a key (readKey), oldest first, as
    // 25 rows each ended by '\n'; off for tests that refuse the allocator large blocks.
    bool recordsShown = true;
    std::vector<std::string> shownAtKeyWaits;
};

// Watches for the first wait for a key from `fromMicros` on (forgetting an earlier one).
void watchKeyWaitFrom(MemoryTerminal& t, std::int64_t fromMicros);
// Row 1-25 of the screen at the watched wait, as text; empty when there was none.
std::string screenRowAtWait(const MemoryTerminal& t, int row);

// Makes `terminal` the console's backend.
void attachMemoryTerminal(Console& c, MemoryTerminal& terminal);

// Key events as a PC keyboard would report them.
KeyEvent charKey(char ch);      // a printable character, Enter (\r), Backspace (\b), Esc (\x1b)
KeyEvent altKey(char letter);   // Alt+letter, with the console's character
KeyEvent ctrlKey(char letter);  // Ctrl+letter
enum class NamedKey {
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    PageUp,
    PageDown,
    Insert,
    Delete,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    ShiftTab,
    Esc,
    Enter,
    Backspace,
    Tab
};
KeyEvent namedKey(NamedKey key, bool shift = false, bool ctrl = false, bool alt = false);

// Append keys to the script; `atMicros` holds them back until that clock time.
void pressKey(MemoryTerminal& t, const KeyEvent& event, std::int64_t atMicros = 0);
void typeText(MemoryTerminal& t, std::string_view text, std::int64_t atMicros = 0);  // each char via charKey
// Keys of a user who answers what is on the screen: each is pressed only once the program
// waits for a key (and from `atMicros` on), so none of them is there while the program is
// busy (pausing, polling).
void answerKey(MemoryTerminal& t, const KeyEvent& event, std::int64_t atMicros = 0);
void answerText(MemoryTerminal& t, std::string_view text);
// Terminal bytes that arrive at `atMicros`. Like a real terminal's input, they are seen
// (and time-stamped) only when the program reads the terminal.
void typeBytes(MemoryTerminal& t, std::string_view bytes, std::int64_t atMicros);
