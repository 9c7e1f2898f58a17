// The banner and the status line.
#include "frame/screen_frame.h"

#include <string>

#include "frame/program_state.h"
#include "console/colour_roles.h"

namespace {

constexpr std::uint8_t BoxTopLeft = 0xD5, BoxTopRight = 0xB8, BoxBottomLeft = 0xD4, BoxBottomRight = 0xBE,
                       BoxHorizontal = 0xCD, BoxVertical = 0xB3;

// One edge byte, 78 horizontals and the other edge byte: 80 columns, the full width of the banner.
std::string horizontalRow(std::uint8_t left, std::uint8_t right) {
    std::string row(1, static_cast<char>(left));
    row.append(78, static_cast<char>(BoxHorizontal));
    row.push_back(static_cast<char>(right));
    return row;
}

// The resize both pads and cuts: an inner text over 78 characters loses its end, so the right edge
// still lands in column 80.
std::string boxedRow(const std::string& inner) {
    std::string row(1, static_cast<char>(BoxVertical));
    row += inner;
    row.resize(79, ' ');
    row.push_back(static_cast<char>(BoxVertical));
    return row;
}

std::string titleText() {
    char text[40];
    std::snprintf(text, sizeof text, "VELTHAR VANTOLIX %4.2f%c", ProgramVersion, ProgramVersionLetter);
    return text;
}

std::string makerText() {
    char text[80];
    std::snprintf(text, sizeof text, "%s %4d", MakerName, MakerYear);
    return text;
}

// A kind other than StatusInfo or StatusNotice falls through to the alert colours.
ColourRole statusRole(int kind) {
    if (kind == StatusInfo) return ColourRole::StatusInfo;
    if (kind == StatusNotice) return ColourRole::StatusNotice;
    return ColourRole::StatusAlert;
}

}  // namespace

void drawBanner(Console& c, bool tall) {
    // The window is one row taller than the box (5 rows for 4, or 10 for 9): writing column 80 of
    // the bottom row wraps the cursor, and the spare row takes it.
    setWindow(c, 1, 1, 80, tall ? 10 : 5);
    useColours(c, ColourRole::Banner);
    const int bottomRow = tall ? 9 : 4;
    for (int row = 1; row <= bottomRow; ++row) {
        std::string text;
        if (row == 1) text = horizontalRow(BoxTopLeft, BoxTopRight);
        else if (row == 2) text = boxedRow(titleText());
        else if (row == 3) text = boxedRow(makerText());
        else if (row == bottomRow) text = horizontalRow(BoxBottomLeft, BoxBottomRight);
        else text = boxedRow("");
        gotoXY(c, 1, row);
        printText(c, "%s", text.c_str());
    }
    // Must come before the work window is set: showStatus leaves the window on row 25, and the
    // clear below would then wipe the status text.
    showStatus(c, StatusDefaultHelp, StatusInfo);
    setWindow(c, 1, tall ? 10 : 5, 80, 24);
    useColours(c, ColourRole::Text);
    clearWindow(c);
}

void markSimulatedModule(Console& c) {
    static constexpr const char* Mark = "SIMULATED MODULE";
    constexpr int MarkColumn = 79 - 16;  // ends just inside the box
    WindowSave save;
    saveWindow(c, save);
    const std::uint16_t foreground = c.foregroundBits, background = c.backgroundBits;
    // The full-screen window makes column and row count from the screen's corner; inside the work
    // window, row 2 would land below the banner.
    setWindow(c, 1, 1, 80, 25);
    useColours(c, ColourRole::BannerMark);
    gotoXY(c, MarkColumn, 2);
    printText(c, "%s", Mark);
    c.foregroundBits = foreground;
    c.backgroundBits = background;
    restoreWindow(c, save);
}

void showStatus(Console& c, const char* text, int kind) {
    // Inside this one-row window, row 1 is screen row 25. Callers that still need their own window
    // save it before and restore it after, as waitForContinue does.
    setWindow(c, 1, 25, 80, 25);
    useColours(c, statusRole(kind));
    if (kind == StatusAlert) beep(c);
    gotoXY(c, 1, 1);
    clearToEol(c);
    gotoXY(c, 2, 1);
    printText(c, "%s", text);
    useColours(c, ColourRole::Text);
}

namespace {

constexpr std::size_t MessageColumns = 79;  // the last column stays free: writing it wraps
constexpr std::size_t AdviceIndent = 15;

// Where the row that holds text[from, ...) is to end: after the last blank or "/" that
// keeps it within `room`, or at `room` when a word alone is longer.
std::size_t rowEnd(const std::string& text, std::size_t from, std::size_t room) {
    // The subtraction is unsigned, so `from` must not pass the end of the text; printMessageLine's
    // loop condition ensures that.
    if (text.size() - from <= room) return text.size();
    // A blank at from + room is acceptable because it isn't printed: with room 79, a blank at
    // index 79 leaves a full row of 79 characters.
    std::size_t blank = text.rfind(' ', from + room);
    if (blank != std::string::npos && blank > from) return blank;
    // A slash stays on its row, so the search starts one place earlier than for a blank.
    std::size_t slash = text.rfind('/', from + room - 1);
    if (slash != std::string::npos && slash > from) return slash + 1;
    return from + room;
}

}  // namespace

void printMessageLine(Console& c, const std::string& text) {
    std::size_t from = 0;
    std::size_t room = MessageColumns;
    // The body runs at least once, so an empty text still starts a fresh row. An unbroken word of
    // 200 characters gives rows of 79, 64 and 57.
    do {
        std::size_t end = rowEnd(text, from, room);
        printText(c, "\r\n");
        if (from > 0) printLiteral(c, std::string(AdviceIndent, ' '));
        printLiteral(c, text.substr(from, end - from));
        from = end;
        while (from < text.size() && text[from] == ' ') ++from;
        room = MessageColumns - AdviceIndent;
    } while (from < text.size());
}
