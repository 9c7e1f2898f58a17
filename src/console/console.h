// The text window over an 80x25 screen buffer: a current window, a logical cursor inside
// it, text and background colours, printing with wrap and scroll. Coordinates passed in
// are 1-based and relative to the window. Nothing here writes to a terminal: a backend
// presents the buffer.
#pragma once
#include <csignal>
#include <cstdint>
#include <deque>
#include <string>

#include "console/terminal_backend.h"
#include "platform/clock.h"

constexpr int ScreenColumns = 80;
constexpr int ScreenRows = 25;
constexpr int PrintTextCapacity = 1024;  // printText's buffer, terminator included

// PC text attribute colours.
enum Colour : int {
    Black = 0,
    Blue = 1,
    Green = 2,
    Cyan = 3,
    Red = 4,
    Magenta = 5,
    Brown = 6,
    LightGrey = 7,
    DarkGrey = 8,
    LightBlue = 9,
    LightGreen = 10,
    LightCyan = 11,
    LightRed = 12,
    LightMagenta = 13,
    Yellow = 14,
    White = 15,
};

struct Cell {
    std::uint8_t ch = ' ';     // code page 437 byte
    std::uint8_t attr = 0x0F;  // foreground bits 0-3, background bits 4-7
};

struct Console {
    Cell cells[ScreenRows][ScreenColumns];
    // Current window, 0-based screen cells, all edges inclusive.
    std::int16_t windowLeft = 0, windowTop = 0, windowRight = ScreenColumns - 1, windowBottom = ScreenRows - 1;
    // Logical cursor, 0-based absolute screen cells.
    std::int16_t cursorX = 0, cursorY = 0;
    std::uint16_t foregroundBits = White;
    std::uint16_t backgroundBits = 0;
    // The visible cursor, placed only by gotoXY, putCharShow, printText, restoreWindow.
    std::int16_t visibleX = 0, visibleY = 0;
    bool dirty = true;        // cells or visible cursor changed since the last present
    int pendingKeyCode = -1;  // second code of the extended key returned last
    TerminalBackend backend;  // presents the buffer and delivers keys
    // Ctrl+C seen while the program is not reading a key (a polling loop looks with
    // keyAvailable, a pause reads what is typed meanwhile): the console control event.
    // The key is removed and the handler runs.
    void (*controlHandler)(void* context) = nullptr;
    void* controlContext = nullptr;
    // Set by a SIGINT handler that cannot act itself (no device to write to): the next
    // look at the keyboard runs the control handler in the program's own flow.
    volatile sig_atomic_t interruptPending = 0;
    // Keys taken from the backend outside a key read (by keyAvailable or during a pause),
    // oldest first, for the next readKey.
    std::deque<KeyEvent> typedAhead;
    Clock* clock = nullptr;  // pauses and beeps
    // What Esc does where the user is, told by a terminal too small to show the screen
    // (enlarge_request.h has the texts); null: Esc ends the program.
    const char* escAction = nullptr;
};

struct WindowSave {
    std::int16_t windowLeft = 0, windowTop = 0, windowRight = 0, windowBottom = 0;
    std::int16_t cursorX = 0, cursorY = 0;
};

// Window 1-80 x 1-25, cursor at the top left, white on black. False when the console
// has no backend to show it.
bool initConsole(Console& c);
void setWindow(Console& c, int left, int top, int right, int bottom);
void setTextColor(Console& c, int colour);
void setBackground(Console& c, int colour);
void gotoXY(Console& c, int x, int y);
int whereX(const Console& c);
int whereY(const Console& c);
void clearWindow(Console& c);
void clearToEol(Console& c);
void putChar(Console& c, int ch);
int putCharShow(Console& c, int ch);
// printf-style text through putChar; output beyond the 1024-character buffer is cut.
void printText(Console& c, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Text from outside (a download file): every byte is shown as its code page 437 glyph,
// control bytes included, so nothing in it can move the cursor except by wrapping.
void printLiteral(Console& c, const std::string& text);
// The same within the cursor's row: what passes the window's right edge is cut, and the
// last column is written without wrapping or scrolling (the cursor stays on it).
void printLiteralInRow(Console& c, const std::string& text);
void scrollWindowUp(Console& c);
void saveWindow(const Console& c, WindowSave& save);
void restoreWindow(Console& c, const WindowSave& save);

// Presents the buffer through the backend when something changed.
void presentConsole(Console& c);
// Every pause of the program: the screen is presented first, then the clock sleeps while
// the keys typed meanwhile are read (they wait for the next readKey).
void pauseMillis(Console& c, int ms);
// The terminal bell alone: the program goes on at once.
void ringBell(Console& c);
// The terminal bell, then the one-second wait of the PC's 1000 Hz beep.
void beep(Console& c);

// Test and tooling helpers: one screen row (1-25) as text (code page 437 bytes), and the
// attribute of one cell (1-based column and row).
std::string screenRow(const Console& c, int row);
std::uint8_t cellAttr(const Console& c, int column, int row);
