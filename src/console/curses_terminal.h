// The console on a real terminal through ncursesw: the screen buffer shown with code page
// 437 glyphs and the PC colours, key events decoded from the terminal's raw input, the
// terminal put back at the end and when a signal ends the program.
//
// Resizing: a terminal smaller than 80x25 at start is asked to grow (xterm's window
// operation). While the terminal is smaller than 80x25 it shows only a request to enlarge
// it, what Esc does there and how to make room; key presses typed meanwhile are dropped except Esc, so the program can still be
// left, and nothing the program shows is lost: the screen comes back once it fits.
#pragma once
#include <cstdint>
#include <string>
#include <termios.h>

#include "console/console.h"
#include "console/key_sequences.h"
#include "console/terminal_background.h"

enum class CursesColourMode { Monochrome, EightColours, SixteenColours };

struct CursesTerminal {
    bool started = false;
    void* screen = nullptr;         // the curses SCREEN
    Console* console = nullptr;     // the console this terminal serves
    termios originalSettings{};     // the user's terminal as found
    Clock clock = makeRealClock();  // arrival times of input bytes
    KeyParser parser;
    bool utf8 = true;              // the locale's character set is UTF-8
    bool glyphInLocale[256] = {};  // the byte's code page 437 glyph can be written as is
    CursesColourMode colourMode = CursesColourMode::Monochrome;
    // On a light terminal the program's black is drawn as black; on a dark one (or one
    // that does not say) it is the terminal's own background, which needs no bytes.
    bool explicitBlack = false;
    BackgroundQuery backgroundQuery;         // the question put to the terminal at start
    bool tooSmall = false;                   // smaller than 80x25: only the request shows
    bool growAsked = false;                  // the size was looked at once (and, if too small, a larger one asked)
    int rows = 0, columns = 0;               // the terminal's size as last seen
    const char* requestEscAction = nullptr;  // what the request on the screen says Esc does
    // What the terminal shows now, so only changed cells are written.
    Cell shown[ScreenRows][ScreenColumns];
    bool shownValid = false;
    int shownCursorX = -1, shownCursorY = -1;
    // The terminal can no longer be read (closed, hung up): every read answers Esc from
    // then on, so each flow unwinds to the end and the shutdown still saves everything.
    bool inputClosed = false;
    // The screen could not be written to the terminal (the system's error number): from
    // then on nothing more is drawn and every read answers Esc as for a closed terminal,
    // so no question waits unseen; the caller tells the reason once the terminal is back.
    int outputErrno = 0;
    // A wait watched the terminal and found nothing to read: eventWaiting does not ask
    // the terminal again before this time (-1: ask at once).
    std::int64_t inputQuietUntilMicros = -1;
};

// Takes over the terminal (stdin and stdout): locale, curses in raw mode, colours (with
// the terminal's background asked, COLORFGBG or a short wait for its answer; keys typed
// meanwhile stay keys), the key table with the terminal's own sequences, and the
// restore at signals. Makes this
// terminal the console's backend. False with `error` saying why (not a terminal,
// unknown terminal type).
bool startCursesTerminal(CursesTerminal& t, Console& c, std::string& error);
// Puts the terminal back as it was found; the console has no backend afterwards.
void stopCursesTerminal(CursesTerminal& t);
