// What a terminal must offer the console: show the screen buffer, deliver key events,
// ring the bell. The curses backend serves a real terminal; the memory backend serves
// tests from a key script.
#pragma once
#include <cstdint>

struct Console;

// One key press as the PC keyboard reports it.
struct KeyEvent {
    std::uint8_t scanCode = 0;  // scan code set 1
    bool enhanced = false;      // navigation block, keypad Enter, keypad slash
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    std::uint8_t character = 0;  // the character the key produces, 0 for none
};

// The Esc key as the keyboard reports it. A backend delivers it on its own when a lone
// ESC byte times out, when its input has closed, or when a test script has run out.
inline KeyEvent escKeyEvent() {
    KeyEvent e;
    e.scanCode = 0x01;
    e.character = 27;
    return e;
}

struct TerminalBackend {
    void* context = nullptr;
    // Show the cells that changed and place the visible cursor.
    void (*present)(void* context, const Console& console) = nullptr;
    // Wait for the next key press: timeoutMs < 0 waits without limit. Result 1 with
    // `event` filled, 0 when the time ran out, -1 when the terminal cannot be read.
    int (*readEvent)(void* context, KeyEvent& event, int timeoutMs) = nullptr;
    // True when a key press is waiting; never waits and removes nothing.
    bool (*eventWaiting)(void* context) = nullptr;
    void (*bell)(void* context) = nullptr;
    // A file descriptor that becomes readable when input arrives, or -1.
    int (*inputFd)(void* context) = nullptr;
    // Optional: told after a caller's wait that watched inputFd whether it became
    // readable; when it did not, eventWaiting may trust that for a moment instead of
    // asking the terminal again.
    void (*inputWaitEnded)(void* context, bool readable) = nullptr;
    // Told each time the program waits for a key, once the screen is presented (may be
    // null): tests look at what the user saw when a key was asked for.
    void (*keyWait)(void* context) = nullptr;
    // Ctrl+Z at a key read: hand the terminal back to the shell and stop the job; once
    // it runs again (fg), take the terminal over and show the whole screen again. Null
    // where there is no job to stop.
    void (*suspend)(void* context) = nullptr;
};
