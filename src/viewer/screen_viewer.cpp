// Showing one download file: the header block in the tall banner, the column headings and
// a list window of twelve record rows that the cursor keys move through the file.
#include "viewer/screen_viewer.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "console/key_input.h"
#include "frame/screen_frame.h"
#include "records/decoding.h"
#include "records/formatted_text.h"
#include "viewer/summary_screen.h"
#include "console/colour_roles.h"
#include "frame/viewer_state.h"

namespace {

constexpr int ListTop = 13;
constexpr int ListBottom = 24;
constexpr int LastTextColumn = 79;  // column 80 holds the box border; writing it would wrap
constexpr int ParkColumn = 76;
constexpr int ParkRow = 11;

const char* const DetailedHeadings[] = {
    " TOTAL HOURS  STATE       EVENT         E FLAME COOLANT   INPUT    POWER HOURS  ",
    "                                                 TEMP    VOLTAGE                ",
    "HOURS:MN:SEC                                    (C) (F) (FI) (IN) HOURS:MN:SEC  ",
};
const char* const ShortHeadings[] = {
    " TOTAL HOURS       STATE/EVENT         COOLANT        ERROR               INPUT ",
    "                                     TEMPERATURE                         VOLTAGE",
    "HOURS:MN:SEC                         (C)     (F)                                ",
};

const char* screenTitle(FileKind kind) {
    switch (kind) {
    case FileKind::Error: return "ERROR FILE    ";
    case FileKind::OldError: return "OLD ERROR FILE";
    case FileKind::Start: return "START FILE    ";
    default: return "HISTORY FILE  ";
    }
}

ColourRole rowRole(SwitchClass switchClass) {
    switch (switchClass) {
    case SwitchClass::Download: return ColourRole::RowDownload;
    case SwitchClass::SwitchedOn: return ColourRole::RowSwitchedOn;
    case SwitchClass::SwitchedOff: return ColourRole::RowSwitchedOff;
    default: return ColourRole::RowOther;
    }
}

// Text built from a file is shown glyph for glyph, control bytes included, and it stops
// before column 80, so a damaged line can neither move the cursor nor wrap or scroll the
// window.
void showFileText(Console& c, int column, int row, std::string text) {
    std::size_t room = static_cast<std::size_t>(LastTextColumn - column + 1);
    if (text.size() > room) text.resize(room);
    gotoXY(c, column, row);
    printLiteral(c, text);
}

void drawHeaderValues(Console& c, const ViewerState& view, Layout layout) {
    const FileHeader& h = view.fileHeader;
    gotoXY(c, 51, 2);
    printText(c, "%s", screenTitle(view.fileKind));
    if (layout == Layout::Detailed) {
        showFileText(c, 2, 4, formatted("Power Hours: %13s", formatHours(h.powerHours).c_str()));
        showFileText(c, 44, 4,
                     formatted("Model: %-10s-%-3s FW Ver:%4s %s", modelLabel(h.modelIndex),
                               voltageLabel(h.voltageIndex), h.firmwareVersion.c_str(), h.configText.c_str()));
    } else {
        gotoXY(c, 2, 4);
        printText(c, "%78s", "");
    }
    showFileText(c, 2, 5, formatted("Total Hours: %13s", formatHours(h.totalHours).c_str()));
    showFileText(c, 44, 5, formatted("Owner: %-25.25s", h.owner.c_str()));
    showFileText(c, 34, 6, formatted("Heater Serial #: %-15.15s", h.heaterSerial.c_str()));
    gotoXY(c, 37, 7);
    printText(c, "%33s", "");
    showFileText(c, 37, 7, formatted("VCM Serial #: %-8.8s", h.moduleSerial.c_str()));
    showFileText(c, 2, 6, formatted("Flame Hours: %13s   ", formatHours(h.flameHours).c_str()));
    showFileText(c, 2, 7, formatted("Total Cycles: %6s   ", h.totalCycles.c_str()));
    showFileText(c, 2, 8, formatted("Duty Cycle:      %3.0f%%     ", h.dutyCycle));
    showFileText(c, 36, 8, formatted("Download Date: %-10.10s       ", h.downloadDate.c_str()));
}

void drawListRows(Console& c, const ViewerState& view, int firstLine, int lineCount) {
    for (int row = 1; row <= ListRows; ++row) showRecordLine(c, view, row, firstLine + row - 1, lineCount);
}

void setListWindow(Console& c) {
    setWindow(c, 1, ListTop, 80, ListBottom);
    useColours(c, ColourRole::Text);
}

// The view position after an extended key; the same position when the key does not move.
int movedFirstLine(int code, int firstLine, int lineCount) {
    switch (code) {
    case CodeDown: return firstLine + ListRows <= lineCount ? firstLine + 1 : firstLine;
    case CodeUp: return firstLine > FirstRecordLine ? firstLine - 1 : firstLine;
    case CodePageDown:
        return firstLine + ListRows <= lineCount ? std::min(firstLine + ListRows, lineCount - ListRows + 1) : firstLine;
    case CodePageUp: return firstLine > FirstRecordLine ? std::max(firstLine - ListRows, FirstRecordLine) : firstLine;
    case CodeEnd: return std::max(lineCount - ListRows + 1, FirstRecordLine);
    case CodeHome: return FirstRecordLine;
    default: return firstLine;
    }
}

bool isMoveKey(int code, int firstLine, int lineCount) {
    switch (code) {
    case CodeDown:
    case CodePageDown: return firstLine + ListRows <= lineCount;
    case CodeUp:
    case CodePageUp: return firstLine > FirstRecordLine;
    case CodeEnd:
    case CodeHome: return true;
    default: return false;
    }
}

// The list as it stood before the summary: header, the same rows, the key help.
void returnFromSummary(Console& c, ViewerState& view, int firstLine, int lineCount, const char* statusText) {
    showFileHeader(c, view);
    drawListRows(c, view, firstLine, lineCount);
    showStatus(c, statusText, StatusInfo);
    setListWindow(c);
    gotoXY(c, ParkColumn, ParkRow);
}

}  // namespace

void showFileHeader(Console& c, ViewerState& view) {
    // Only a history file has a detailed layout; the next history file keeps the one chosen.
    if (view.fileKind != FileKind::History) view.detailed = false;
    parseFileHeader(view.fileHeader, view.lineTable, view.fileKind);
    Layout layout = layoutFor(view.fileKind, view.detailed);
    drawBanner(c, true);
    setWindow(c, 1, 1, 80, 25);
    useColours(c, ColourRole::Heading);
    drawHeaderValues(c, view, layout);
    const char* const* headings = layout == Layout::Detailed ? DetailedHeadings : ShortHeadings;
    for (int i = 0; i < 3; ++i) {
        gotoXY(c, 1, 10 + i);
        printText(c, "%s", headings[i]);
    }
    setListWindow(c);
    clearWindow(c);
}

void showRecordLine(Console& c, const ViewerState& view, int listRow, int lineNumber, int lineCount) {
    const LineTable& table = view.lineTable;
    if (lineNumber < FirstRecordLine || lineNumber > lineCount) return;
    if (lineNumber > table.lineCount || static_cast<std::size_t>(lineNumber) >= table.lines.size()) return;
    RecordValues values = splitRecordLine(table.lines[static_cast<std::size_t>(lineNumber)], view.fileKind);
    if (values.switchClass != SwitchClass::None) useColours(c, rowRole(values.switchClass));
    Layout layout = layoutFor(view.fileKind, view.detailed);
    // The list has no border: a row pushed to 80 characters (hours of 100000 and more in
    // the detailed layout) is shown whole, the rest of a wider one is cut.
    gotoXY(c, 1, listRow);
    printLiteralInRow(c, recordRowText(values, layout, view.fileHeader.modelIndex));
    useColours(c, ColourRole::Text);
}

void scrollFile(Console& c, ViewerState& view, TextWriter& printout, int lineCount, const char* statusText) {
    drawListRows(c, view, FirstRecordLine, lineCount);
    showStatus(c, statusText, StatusInfo);
    setListWindow(c);
    gotoXY(c, ParkColumn, ParkRow);
    int firstLine = FirstRecordLine;
    for (;;) {
        int key = readKey(c);
        if (key == KeyEsc || key == -1) return;
        if (key != ExtendedLeadZero && key != ExtendedLeadE0) continue;
        int code = readKey(c);
        if (code == -1) return;
        if (key == ExtendedLeadZero && code == CodeAltK) {
            if (view.fileKind != FileKind::History) continue;
            view.detailed = !view.detailed;
            showFileHeader(c, view);
            drawListRows(c, view, firstLine, lineCount);
            continue;
        }
        if (key == ExtendedLeadZero && code == CodeAltS) {
            showSummaryScreen(c, view, printout);
            returnFromSummary(c, view, firstLine, lineCount, statusText);
            continue;
        }
        if (!isMoveKey(code, firstLine, lineCount)) continue;
        firstLine = movedFirstLine(code, firstLine, lineCount);
        drawListRows(c, view, firstLine, lineCount);
    }
}
