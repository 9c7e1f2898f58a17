// Printing a viewed download file into PRINTOUT.TXT: numbered pages of 42 units, each
// with the file's header block and the column headings, ended by a footer and a form feed.
#include "viewer/printout.h"

#include <cmath>
#include <cstdio>

#include "console/key_input.h"
#include "platform/folder_ops.h"
#include "shell/screen_frame.h"
#include "viewer/decoding.h"

namespace {

// Writes the file being viewed to ps.printoutStream. askPrintFile gets the consent and calls
// printDownloadFile, which opens the file, skips its header lines and calls printPage until the
// file ends or the page limit is reached. The reader keeps its position between pages, so a
// printPage call goes on where the last one stopped. The printed header comes from ps.fileHeader,
// not from the skipped lines, so that has to be filled before printing.
constexpr int UnitsPerPage = 42;
constexpr int PageLimitDetailed = 13;
constexpr int PageLimitOther = 5;
constexpr int HeaderLinesToSkip = 4;
constexpr const char* PrintingStatus = "Printing file ...";
constexpr int CannotOpenPauseMs = 2500;

const char* const DetailedHeadings =
    " TOTAL HOURS  STATE       EVENT         E FLAME COOLANT   INPUT    POWER HOURS\r\n"
    "                                                 TEMP    VOLTAGE              \r\n"
    "HOURS:MN:SEC                                    (C) (F) (FI) (IN) HOURS:MN:SEC\r\n";
const char* const ShortHeadings =
    " TOTAL HOURS       STATE/EVENT         COOLANT        ERROR               INPUT \r\n"
    "                                     TEMPERATURE                         VOLTAGE\r\n"
    "HOURS:MN:SEC                         (C)     (F)                                \r\n";

const char* printTitle(char letter) {
    switch (letter) {
    case 'E': return "ERROR FILE\r\n";
    case 'O': return "OLD ERROR FILE\r\n";
    case 'S': return "START FILE\r\n";
    default: return "HISTORY FILE\r\n";
    }
}

// Headings, header block and rows all ask here, so their columns agree.
Layout currentLayout(const ProgramState& ps) { return layoutFor(ps.fileKindLetter, ps.detailedView); }

// A page holds 42 units, so the detailed view prints about 13 x 42 = 546 units at most and the
// others 5 x 42 = 210; later records are left out.
int pageLimit(const ProgramState& ps) { return ps.detailedView ? PageLimitDetailed : PageLimitOther; }

// The total shown in "Page %d of %d": an estimate from the viewer's line count.
int estimatedPages(const ProgramState& ps) {
    // Rounds up by hand: 100 lines / 42 = 2.38 is cut to 2 and raised to 3, while 84 lines stay at
    // 2. For 430 lines the result is 11, which the detailed view keeps and the others cut to 5.
    double x = static_cast<double>(ps.lineTable.lineCount) / UnitsPerPage;
    double t = std::trunc(x);
    if (x - t > 0.0) t += 1.0;
    int total = static_cast<int>(t);
    return total < pageLimit(ps) ? total : pageLimit(ps);
}

void showCannotOpen(ProgramState& ps, const std::string& fileName) {
    std::string text = "Cannot open " + fileName + " for printing";
    showStatus(ps.console, text.c_str(), StatusAlert);
    pauseMillis(ps.console, CannotOpenPauseMs);
}

// A key read for a one-key answer; the second code of an extended key is taken with it,
// so it cannot turn up as the answer to the next question.
int readAnswerKey(Console& c) {
    int key = readKey(c);
    if (key == ExtendedLeadZero || key == ExtendedLeadE0) readKey(c);
    return upperKey(key);
}

}  // namespace

void askPrintFile(ProgramState& ps) {
    Console& c = ps.console;
    WindowSave at;
    saveWindow(c, at);
    showStatus(c, StatusDefaultHelp, StatusInfo);
    // Puts the window and cursor back after the status line, so that the question continues below
    // the file's text.
    restoreWindow(c, at);
    printText(c, "\r\n\r\n Print this file [Y/N]? <N> ");
    if (readAnswerKey(c) == 'Y') {
        showStatus(c, PrintingStatus, StatusNotice);
        printDownloadFile(ps, ps.viewFolder + ps.currentFileName.str());
        showStatus(c, StatusDefaultHelp, StatusInfo);
        // Comes after the help text is restored, which would otherwise cover the alert.
        tellPrintoutFailure(ps);
    }
    setWindow(c, 1, 10, 80, 24);
    setTextColor(c, White);
    setBackground(c, Black);
    clearWindow(c);
}

void printDownloadFile(ProgramState& ps, const std::string& fileName) {
    if (!writerIsOpen(ps.printoutStream)) return;
    std::string path = resolveNameIgnoringCase(fileName);
    TextReader file;
    if (isFolder(path) || !openTextReader(file, path)) {
        showCannotOpen(ps, fileName);
        return;
    }
    std::string skipped;
    // The result is not checked: if the file ends here, the first page gets its header and blank
    // lines.
    for (int i = 0; i < HeaderLinesToSkip; ++i) readTextChunk(file, skipped, LineChunkCharacters);
    const int total = estimatedPages(ps);
    const int limit = pageLimit(ps);
    TextWriter& out = ps.printoutStream;
    for (int page = 1; page <= limit; ++page) {
        int full = printPage(ps, file);
        if (ps.fileKindLetter == 'E')
            writeText(out, "\n\r\n");
        else
            writeText(out, "\n     Note: Only two full cycles are recorded each time the heater is turned on\r\n");
        writeText(out, "\n                                    ");
        writeFormat(out, "Page %d of %d\r\n", page, total);
        writeText(out, "\f");
        // Tested after the footer and form feed, so the last page is closed like the others.
        if (full == 0) break;
    }
    closeTextReader(file);
    finishPrintout(ps);
}

void finishPrintout(ProgramState& ps) {
    if (writerIsOpen(ps.printoutStream)) flushWriter(ps.printoutStream);
}

void tellPrintoutFailure(ProgramState& ps) {
    if (!writerIsOpen(ps.printoutStream) || !ps.printoutStream.failed) return;
    WindowSave at;
    saveWindow(ps.console, at);
    showStatus(ps.console, "PRINTOUT.TXT could not be written: is the disk full?", StatusAlert);
    restoreWindow(ps.console, at);
}

void printHeaderBlock(ProgramState& ps) {
    TextWriter& out = ps.printoutStream;
    if (!writerIsOpen(out)) return;
    const FileHeader& h = ps.fileHeader;
    writeFormat(out, "\r VELTHAR VANTOLIX %4.2f%c", ProgramVersion, ProgramVersionLetter);
    writeFormat(out, "%27s", "");
    writeText(out, printTitle(ps.fileKindLetter));
    writeFormat(out, " %s %4d\r\n", MakerName, MakerYear);
    if (currentLayout(ps) == Layout::Detailed) {
        writeFormat(out, " Power Hours: %13s", formatHours(h.powerHours).c_str());
        writeFormat(out, "%16s", "");
        writeFormat(out, "Model: %-10s-%-3s FW Ver:%4s %s\r\n", modelLabel(h.modelIndex), voltageLabel(h.voltageIndex),
                    h.firmwareVersion.c_str(), h.configText.c_str());
    } else {
        // Stands in for the power hours line, so the block has the same height in both layouts.
        writeText(out, "\r\n");
    }
    writeFormat(out, " Total Hours: %13s", formatHours(h.totalHours).c_str());
    // An empty string padded to a width makes the gap: label 14 + value 13 + gap 16 = 43, so Owner
    // starts in column 44. The gaps below differ so that the colons of the right-hand labels stand
    // in column 49.
    writeFormat(out, "%16s", "");
    writeFormat(out, "Owner: %-25.25s\r\n", h.owner.c_str());
    writeFormat(out, " Flame Hours: %13s", formatHours(h.flameHours).c_str());
    writeFormat(out, "%6s", "");
    writeFormat(out, "Heater Serial #: %-15.15s\r\n", h.heaterSerial.c_str());
    writeFormat(out, " Total Cycles: %6s", h.totalCycles.c_str());
    writeFormat(out, "%15s", "");
    writeFormat(out, "VCM Serial #: %-8.8s\r\n", h.moduleSerial.c_str());
    writeFormat(out, " Duty Cycle:      %3.0f%%", h.dutyCycle);
    writeFormat(out, "%13s", "");
    writeFormat(out, "Download Date: %-10.10s\r\n", h.downloadDate.c_str());
    writeText(out, "\r\n");
}

void printPageHeader(ProgramState& ps) {
    printHeaderBlock(ps);
    writeText(ps.printoutStream, currentLayout(ps) == Layout::Detailed ? DetailedHeadings : ShortHeadings);
    writeText(ps.printoutStream, "\r\n");
}

int printPage(ProgramState& ps, TextReader& file) {
    printPageHeader(ps);
    int units = UnitsPerPage;
    std::string line;
    while (units > 0) {
        if (!readTextChunk(file, line, LineChunkCharacters)) {
            // Blank lines use up the rest, so the footer comes at the same height on a short page.
            for (; units > 0; --units) writeText(ps.printoutStream, "\r\n");
            return 0;
        }
        // A switched-off record costs two units because of its blank line. With one unit left it
        // takes the count to -1, so the loop must test for more than 0, and that page is one line
        // longer.
        if (printRecordLine(ps, line) == 1) --units;
        --units;
    }
    return 1;
}

int printRecordLine(ProgramState& ps, const std::string& line) {
    RecordValues values = splitRecordLine(line, ps.fileKindLetter);
    // Handed back as the number of extra lines, which printPage takes off its units.
    int blankFirst = values.switchClass == SwitchClass::SwitchedOff ? 1 : 0;
    TextWriter& out = ps.printoutStream;
    if (blankFirst) writeText(out, "\r\n");
    writeText(out, recordRowText(values, currentLayout(ps), ps.fileHeader.modelIndex));
    writeText(out, "\r\n");
    return blankFirst;
}
