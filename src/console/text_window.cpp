// The text window: cursor, colours, wrap and scroll over the screen buffer.
#include <cstdarg>
#include <cstdio>

#include "console/console.h"
#include "console/key_input.h"

namespace {

// Foreground in the low four bits, background in the high four: foreground 15 on background 1
// gives 0x1F.
std::uint8_t currentAttr(const Console& c) {
    return static_cast<std::uint8_t>((c.foregroundBits | c.backgroundBits) & 0xFF);
}

bool onScreen(int x, int y) { return x >= 0 && x < ScreenColumns && y >= 0 && y < ScreenRows; }

void writeCell(Console& c, int x, int y, std::uint8_t ch, std::uint8_t attr) {
    if (!onScreen(x, y)) return;  // a failed cell write leaves the cell unchanged
    c.cells[y][x].ch = ch;
    c.cells[y][x].attr = attr;
    c.dirty = true;
}

// The visible cursor is kept apart from the writing position, so a run of putChar calls moves it
// once, when the caller finishes with this.
void placeVisibleCursor(Console& c) {
    c.visibleX = c.cursorX;
    c.visibleY = c.cursorY;
    c.dirty = true;
}

// Keeps the column. On the bottom row the cursor stays and the text moves up instead.
void lineFeed(Console& c) {
    if (c.cursorY < c.windowBottom) {
        ++c.cursorY;
    } else {
        scrollWindowUp(c);
    }
}

// After a character: the next column, or the start of the next row (scrolling at the
// bottom) when the character filled the last column.
void advanceCursor(Console& c) {
    if (c.cursorX < c.windowRight) {
        ++c.cursorX;
    } else {
        c.cursorX = c.windowLeft;
        lineFeed(c);
    }
}

}  // namespace

// Opens the window to the full screen without clearing its cells. False when the backend cannot
// present or read events.
bool initConsole(Console& c) {
    c.windowLeft = 0;
    c.windowTop = 0;
    c.windowRight = ScreenColumns - 1;
    c.windowBottom = ScreenRows - 1;
    c.cursorX = 0;
    c.cursorY = 0;
    setTextColor(c, White);
    setBackground(c, Black);
    return c.backend.present != nullptr && c.backend.readEvent != nullptr;
}

// Edges count from 1 and are inclusive, and are stored from 0. They are not limited to the screen;
// writeCell drops cells outside it. The visible cursor does not move yet.
void setWindow(Console& c, int left, int top, int right, int bottom) {
    c.windowLeft = static_cast<std::int16_t>(left - 1);
    c.windowTop = static_cast<std::int16_t>(top - 1);
    c.windowRight = static_cast<std::int16_t>(right - 1);
    c.windowBottom = static_cast<std::int16_t>(bottom - 1);
    c.cursorX = c.windowLeft;
    c.cursorY = c.windowTop;
}

// A number outside 0 to 15 leaves the colour as it was.
void setTextColor(Console& c, int colour) {
    if (colour >= 0 && colour <= 15) c.foregroundBits = static_cast<std::uint16_t>(colour);
}

void setBackground(Console& c, int colour) {
    if (colour >= 0 && colour <= 15) c.backgroundBits = static_cast<std::uint16_t>(colour * 16);
}

// Position counted from 1 within the window. An x below 1 means the last column of the row before:
// x 0, y 3 lands at the end of row 2. A row above the window becomes its top row.
void gotoXY(Console& c, int x, int y) {
    int r;
    if (x >= 1) {
        c.cursorX = static_cast<std::int16_t>(c.windowLeft + x - 1);
        r = y - 1;
    } else {
        c.cursorX = c.windowRight;
        r = y - 2;
    }
    c.cursorY = static_cast<std::int16_t>(r >= 0 ? c.windowTop + r : c.windowTop);
    placeVisibleCursor(c);
}

int whereX(const Console& c) { return c.cursorX - c.windowLeft + 1; }
int whereY(const Console& c) { return c.cursorY - c.windowTop + 1; }

void clearWindow(Console& c) {
    std::uint8_t attr = currentAttr(c);
    for (int y = c.windowTop; y <= c.windowBottom; ++y)
        for (int x = c.windowLeft; x <= c.windowRight; ++x) writeCell(c, x, y, ' ', attr);
    gotoXY(c, 1, 1);
}

// Blanks from the cursor to the window's right edge without moving the cursor. The cells get
// foreground 0, where clearWindow keeps the current foreground.
void clearToEol(Console& c) {
    std::uint8_t attr = static_cast<std::uint8_t>(c.backgroundBits & 0xF0);
    for (int x = c.cursorX; x <= c.windowRight; ++x) writeCell(c, x, c.cursorY, ' ', attr);
}

void putChar(Console& c, int ch) {
    // Bytes from 128 up turn negative here, match no control code and are drawn as characters.
    switch (static_cast<signed char>(ch)) {
    case 8:
        // Backspace moves without erasing. At the left edge it goes to the end of the row above,
        // and in the top left corner it stays put.
        if (c.cursorX == c.windowLeft) {
            if (c.cursorY > c.windowTop) {
                c.cursorX = c.windowRight;
                --c.cursorY;
            }
        } else {
            --c.cursorX;
        }
        return;
    // The column is kept, so a new line needs "\r\n".
    case 10: lineFeed(c); return;
    case 13: c.cursorX = c.windowLeft; return;
    default: break;
    }
    writeCell(c, c.cursorX, c.cursorY, static_cast<std::uint8_t>(ch), currentAttr(c));
    advanceCursor(c);
}

// Unlike putChar, draws codes 8, 10 and 13 as characters instead of obeying them.
void printLiteral(Console& c, const std::string& text) {
    for (char ch : text) {
        writeCell(c, c.cursorX, c.cursorY, static_cast<std::uint8_t>(ch), currentAttr(c));
        advanceCursor(c);
    }
    placeVisibleCursor(c);
}

void printLiteralInRow(Console& c, const std::string& text) {
    for (char ch : text) {
        writeCell(c, c.cursorX, c.cursorY, static_cast<std::uint8_t>(ch), currentAttr(c));
        // Tested after the write, so the last column is filled, the rest of the text is dropped
        // and the window cannot scroll.
        if (c.cursorX == c.windowRight) break;
        ++c.cursorX;
    }
    placeVisibleCursor(c);
}

int putCharShow(Console& c, int ch) {
    putChar(c, ch);
    placeVisibleCursor(c);
    return ch;
}

void printText(Console& c, const char* format, ...) {
    char buffer[PrintTextCapacity];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // A negative result is a formatting error; nothing is printed then.
    if (n < 0) n = 0;
    // vsnprintf returns the length the whole text would need, which can be more than the buffer
    // holds.
    if (n > PrintTextCapacity - 1) n = PrintTextCapacity - 1;  // longer output is cut
    for (int i = 0; i < n; ++i) putChar(c, static_cast<unsigned char>(buffer[i]));
    placeVisibleCursor(c);
}

// Moves the rows up from the top down, so each row is read before it is overwritten. The cursor
// stays where it is, and the freed bottom row takes the current colours.
void scrollWindowUp(Console& c) {
    std::uint8_t attr = currentAttr(c);
    for (int y = c.windowTop; y < c.windowBottom; ++y)
        for (int x = c.windowLeft; x <= c.windowRight; ++x)
            if (onScreen(x, y) && onScreen(x, y + 1)) c.cells[y][x] = c.cells[y + 1][x];
    for (int x = c.windowLeft; x <= c.windowRight; ++x) writeCell(c, x, c.windowBottom, ' ', attr);
    c.dirty = true;
}

// Keeps the edges and the cursor, not the colours or the cells.
void saveWindow(const Console& c, WindowSave& save) {
    save.windowLeft = c.windowLeft;
    save.windowTop = c.windowTop;
    save.windowRight = c.windowRight;
    save.windowBottom = c.windowBottom;
    save.cursorX = c.cursorX;
    save.cursorY = c.cursorY;
}

void restoreWindow(Console& c, const WindowSave& save) {
    c.windowLeft = save.windowLeft;
    c.windowTop = save.windowTop;
    c.windowRight = save.windowRight;
    c.windowBottom = save.windowBottom;
    c.cursorX = save.cursorX;
    c.cursorY = save.cursorY;
    placeVisibleCursor(c);
}

// Does nothing when no change is marked. Without a present function the mark stays set.
void presentConsole(Console& c) {
    if (!c.dirty || !c.backend.present) return;
    c.backend.present(c.backend.context, c);
    c.dirty = false;
}

void pauseMillis(Console& c, int ms) {
    // Shown first, so the user sees the latest text during the pause.
    presentConsole(c);
    readKeysDuring(c, ms);
}

void ringBell(Console& c) {
    presentConsole(c);
    if (c.backend.bell) c.backend.bell(c.backend.context);
}

void beep(Console& c) {
    ringBell(c);
    pauseMillis(c, 1000);
}

// Rows count from 1. A row outside the screen gives an empty string, others give ScreenColumns
// characters, trailing blanks included.
std::string screenRow(const Console& c, int row) {
    std::string text;
    if (row < 1 || row > ScreenRows) return text;
    for (int x = 0; x < ScreenColumns; ++x) text.push_back(static_cast<char>(c.cells[row - 1][x].ch));
    return text;
}

// Column and row count from 1. Outside the screen the result is 0, which a cell with foreground
// and background 0 also gives.
std::uint8_t cellAttr(const Console& c, int column, int row) {
    if (!onScreen(column - 1, row - 1)) return 0;
    return c.cells[row - 1][column - 1].attr;
}
