// The text of a download file's printout: numbered pages of 42 units, each with the
// file's header block and the column headings, ended by a footer and a form feed.
#include "records/printout.h"

#include <cmath>
#include <cstdio>

#include "records/decoding.h"
#include "records/program_name.h"

namespace {

// A unit is one printed line below the headings; a switched-off record takes two, its blank line
// and its row.
constexpr int UnitsPerPage = 42;
// At 42 units a page, 13 pages hold 546 units and 5 pages hold 210.
constexpr int PageLimitDetailed = 13;
constexpr int PageLimitOther = 5;
constexpr int HeaderLinesToSkip = 4;

const char* const DetailedHeadings =
    " TOTAL HOURS  STATE       EVENT         E FLAME COOLANT   INPUT    POWER HOURS\r\n"
    "                                                 TEMP    VOLTAGE              \r\n"
    "HOURS:MN:SEC                                    (C) (F) (FI) (IN) HOURS:MN:SEC\r\n";
const char* const ShortHeadings =
    " TOTAL HOURS       STATE/EVENT         COOLANT        ERROR               INPUT \r\n"
    "                                     TEMPERATURE                         VOLTAGE\r\n"
    "HOURS:MN:SEC                         (C)     (F)                                \r\n";

// History files take the default, as does a file of no kind.
const char* printTitle(FileKind kind) {
    switch (kind) {
    case FileKind::Error: return "ERROR FILE\r\n";
    case FileKind::OldError: return "OLD ERROR FILE\r\n";
    case FileKind::Start: return "START FILE\r\n";
    default: return "HISTORY FILE\r\n";
    }
}

Layout currentLayout(const PrintedFile& f) { return layoutFor(f.fileKind, f.detailedView); }

// The limit follows the chosen view alone, while the layout also depends on the file's kind.
int pageLimit(const PrintedFile& f) { return f.detailedView ? PageLimitDetailed : PageLimitOther; }

// The total shown in "Page %d of %d": an estimate from the viewer's line count.
int estimatedPages(const PrintedFile& f) {
    // Rounds up to whole pages: 100 lines give 2.38, cut to 2 and raised to 3, while 84 lines give
    // exactly 2. Blank lines before switched-off records are not counted, so this stays an
    // estimate.
    double x = static_cast<double>(f.lineCount) / UnitsPerPage;
    double t = std::trunc(x);
    if (x - t > 0.0) t += 1.0;
    int total = static_cast<int>(t);
    return total < pageLimit(f) ? total : pageLimit(f);
}

}  // namespace

void printFilePages(TextWriter& out, const PrintedFile& f, TextReader& file) {
    std::string skipped;
    // Leaves the reader at the summary line, which is then printed as the first row. The results
    // are not checked: if the file ends early, the first read in printPage finds that out.
    for (int i = 0; i < HeaderLinesToSkip; ++i) readTextChunk(file, skipped, LineChunkCharacters);
    const int total = estimatedPages(f);
    const int limit = pageLimit(f);
    // Stops at the limit even when the file has more. Record lines are written newest first, so
    // what is dropped is the oldest.
    for (int page = 1; page <= limit; ++page) {
        int full = printPage(out, f, file);
        // Both footers hold two line feeds, so the page number falls on the same line for every
        // kind of file.
        if (f.fileKind == FileKind::Error) writeText(out, "\n\r\n");
        else writeText(out, "\n     Note: Only two full cycles are recorded each time the heater is turned on\r\n");
        writeText(out, "\n                                    ");
        writeFormat(out, "Page %d of %d\r\n", page, total);
        // Comes before the test for the end, so the last page is ended by a form feed too.
        writeText(out, "\f");
        if (full == 0) break;
    }
}

void printHeaderBlock(TextWriter& out, const PrintedFile& f) {
    if (!writerIsOpen(out)) return;
    const FileHeader& h = f.header;
    // Version 6.0 with its letter prints as "6.00d".
    writeFormat(out, "\r VELTHAR VANTOLIX %4.2f%c", ProgramVersion, ProgramVersionLetter);
    // An empty string in a width of 27 writes 27 blanks; the other empty strings in this block set
    // the gap to the right-hand column in the same way.
    writeFormat(out, "%27s", "");
    writeText(out, printTitle(f.fileKind));
    writeFormat(out, " %s %4d\r\n", MakerName, MakerYear);
    if (currentLayout(f) == Layout::Detailed) {
        writeFormat(out, " Power Hours: %13s", formatHours(h.powerHours).c_str());
        writeFormat(out, "%16s", "");
        writeFormat(out, "Model: %-10s-%-3s FW Ver:%4s %s\r\n", modelLabel(h.modelIndex), voltageLabel(h.voltageIndex),
                    h.firmwareVersion.c_str(), h.configText.c_str());
    } else {
        // Takes the place of the power hours and model line, so the block is equally tall in both
        // layouts and a page keeps its length.
        writeText(out, "\r\n");
    }
    writeFormat(out, " Total Hours: %13s", formatHours(h.totalHours).c_str());
    writeFormat(out, "%16s", "");
    // The width pads and the precision cuts, so the value always takes 25 places: a 30-character
    // owner loses its last five. The serials and the date below work the same way.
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

void printPageHeader(TextWriter& out, const PrintedFile& f) {
    printHeaderBlock(out, f);
    writeText(out, currentLayout(f) == Layout::Detailed ? DetailedHeadings : ShortHeadings);
    writeText(out, "\r\n");
}

int printPage(TextWriter& out, const PrintedFile& f, TextReader& file) {
    printPageHeader(out, f);
    int units = UnitsPerPage;
    std::string line;
    // A switched-off record met with one unit left takes the count to -1, so the test must be for
    // more than zero, not for unequal to zero.
    while (units > 0) {
        if (!readTextChunk(file, line, LineChunkCharacters)) {
            // Fills the page with blank lines so that the footer stands where it does on a full
            // page.
            for (; units > 0; --units) writeText(out, "\r\n");
            return 0;
        }
        if (printRecordLine(out, f, line) == 1) --units;
        --units;
    }
    // Full does not mean that the file has more; the first read of the next page finds that out.
    return 1;
}

int printRecordLine(TextWriter& out, const PrintedFile& f, const std::string& line) {
    RecordValues values = splitRecordLine(line, f.fileKind);
    // The result doubles as the number of extra units the row used, which printPage takes off its
    // count.
    int blankFirst = values.switchClass == SwitchClass::SwitchedOff ? 1 : 0;
    if (blankFirst) writeText(out, "\r\n");
    writeText(out, recordRowText(values, currentLayout(f), f.header.modelIndex));
    writeText(out, "\r\n");
    return blankFirst;
}
