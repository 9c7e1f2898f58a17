// Drawing a download's summary screen and printing it on request.
#include "viewer/summary_screen.h"

#include <cstdio>
#include <string>

#include "console/key_input.h"
#include "frame/printout_stream.h"
#include "frame/screen_frame.h"
#include "records/decoding.h"
#include "records/formatted_text.h"
#include "records/download_summary.h"
#include "records/summary_chart.h"
#include "records/summary_printout.h"
#include "console/colour_roles.h"
#include "frame/viewer_state.h"

namespace {

constexpr int HeaderRows = 4;  // rows 1-4 in the banner's colours
constexpr int ErrorRow = 5;    // rows 5 and 6: two errors a row
constexpr int ErrorSlots = 4;
constexpr int ErrorColumnWidth = 39;
constexpr int CountsRow = 7;
constexpr int CoolantChartRow = 8;  // each chart: 6 plot rows, the axis and the hours
constexpr int VoltageChartRow = 16;
constexpr int QuestionRow = 24;
constexpr int ScaleColumns = 7;  // a blank, the scale and the axis
constexpr int LastColumn = 79;
constexpr const char* SummaryStatus = "[Esc] >Back to the list    [Y] >Print this summary";
constexpr const char* PrintingStatus = "Printing summary ...";

// Text from the file goes out glyph for glyph and never past column 79.
void showAt(Console& c, int column, int row, std::string text) {
    std::size_t room = static_cast<std::size_t>(LastColumn - column + 1);
    if (text.size() > room) text.resize(room);
    gotoXY(c, column, row);
    printLiteral(c, text);
}

// Hours as hours:minutes:seconds, without the tenths: the totals row and an error's last
// occurrence keep their whole hours within the row even past 10,000 hours.
std::string clockHours(const std::string& hours) { return hours.substr(0, hours.find('.')); }

void drawHeader(Console& c, const DownloadSummary& s, const std::string& fileName) {
    const FileHeader& h = s.header;
    const bool history = s.fileKind == FileKind::History;
    useColours(c, ColourRole::Heading);
    for (int row = 1; row <= HeaderRows; ++row) {
        gotoXY(c, 1, row);
        printText(c, "%80s", "");
    }
    showAt(c, 2, 1,
           formatted("SUMMARY OF %-12.12s %-14s Owner: %-25.25s", fileName.c_str(), downloadKindTitle(s.fileKind),
                     h.owner.c_str()));
    std::string ids = formatted("Heater #: %-15.15s VCM #: %-8.8s Date: %-10.10s", h.heaterSerial.c_str(),
                                h.moduleSerial.c_str(), h.downloadDate.c_str());
    if (history) ids += formatted("  %s-%s", modelLabel(h.modelIndex), voltageLabel(h.voltageIndex));
    showAt(c, 2, 2, ids);
    std::string totals =
        formatted("Total %s Flame %s Duty %.0f%% Cycles %s", clockHours(formatHours(h.totalHours)).c_str(),
                  clockHours(formatHours(h.flameHours)).c_str(), h.dutyCycle, h.totalCycles.c_str());
    if (history) totals += formatted(" Power %s", clockHours(formatHours(h.powerHours)).c_str());
    showAt(c, 2, 3, totals);
    std::string records = s.recordCount > 0 ? formatted("%d records from %s to %s total hours", s.recordCount,
                                                        hoursText(s.firstHours).c_str(), hoursText(s.lastHours).c_str())
                                            : std::string("No records");
    if (s.unreadableLines > 0) records += formatted(", %d lines unreadable", s.unreadableLines);
    showAt(c, 2, 4, records);
}

void drawErrors(Console& c, const DownloadSummary& s) {
    useColours(c, ColourRole::Text);
    if (s.errors.empty()) {
        showAt(c, 2, ErrorRow, "No errors recorded");
        return;
    }
    const int total = static_cast<int>(s.errors.size());
    const int shown = total > ErrorSlots ? ErrorSlots - 1 : total;
    for (int i = 0; i < shown; ++i) {
        const CodeCount& e = s.errors[static_cast<std::size_t>(i)];
        showAt(c, 1 + (i % 2) * ErrorColumnWidth, ErrorRow + i / 2,
               formatted(" %-18.18s%3d last %s", e.name.c_str(), e.count, clockHours(hoursText(e.lastHours)).c_str()));
    }
    if (shown < total)
        showAt(c, 1 + (shown % 2) * ErrorColumnWidth, ErrorRow + shown / 2, formatted(" and %d more", total - shown));
}

// "Events: Powered On 3  Switched On 45 ..." on one row, "and N more" when they do not fit.
void drawCounts(Console& c, const DownloadSummary& s) {
    const bool history = s.fileKind == FileKind::History;
    const std::vector<CodeCount>& counts = history ? s.events : s.states;
    std::string row = history ? "Events:" : "States:";
    const std::size_t room = LastColumn - 1;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        std::string entry = formatted("  %s %d", counts[i].name.c_str(), counts[i].count);
        std::string more = formatted("  and %d more", static_cast<int>(counts.size() - i));
        bool last = i + 1 == counts.size();
        if (row.size() + entry.size() + (last ? 0 : more.size()) > room) {
            row += more;
            break;
        }
        row += entry;
    }
    if (counts.empty()) row += "  none";
    useColours(c, ColourRole::Text);
    showAt(c, 2, CountsRow, row);
}

// One chart: the scale in light grey, the points in yellow, the error marks in light red.
void drawChartAt(Console& c, const DownloadSummary& s, ChartReading reading, int top) {
    Chart chart = drawChart(s, reading);
    std::vector<std::string> lines = chartLines(chart, reading, ScreenChartGlyphs);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const int row = top + static_cast<int>(i);
        const bool axis = i == static_cast<std::size_t>(chart.rows);
        useColours(c, ColourRole::ChartScale);
        showAt(c, 1, row, line.substr(0, ScaleColumns));
        if (i > static_cast<std::size_t>(chart.rows)) {
            showAt(c, ScaleColumns + 1, row, line.substr(ScaleColumns));
            continue;
        }
        for (std::size_t col = ScaleColumns; col < line.size(); ++col) {
            const bool mark = axis && line[col] == ScreenChartGlyphs.mark;
            useColours(c, mark ? ColourRole::ChartErrorMark : axis ? ColourRole::ChartScale : ColourRole::ChartPoint);
            showAt(c, static_cast<int>(col) + 1, row, std::string(1, line[col]));
        }
    }
}

void drawSummary(Console& c, const DownloadSummary& s, const std::string& fileName) {
    setWindow(c, 1, 1, 80, 24);
    useColours(c, ColourRole::Text);
    clearWindow(c);
    drawHeader(c, s, fileName);
    drawErrors(c, s);
    drawCounts(c, s);
    drawChartAt(c, s, ChartReading::Coolant, CoolantChartRow);
    drawChartAt(c, s, ChartReading::Voltage, VoltageChartRow);
    useColours(c, ColourRole::Text);
}

// Told as every printout is: the result stays on the status line until a key is pressed
// (the list's key help would hide it at once).
void printSummary(Console& c, TextWriter& printout, const DownloadSummary& s, const std::string& fileName) {
    showStatus(c, PrintingStatus, StatusNotice);
    const bool printed = writerIsOpen(printout);
    if (printed) {
        clearWriterFailure(printout);  // this printout is judged by its own writes
        printSummaryPage(printout, s, fileName);
        finishPrintout(printout);
    } else {
        showStatus(c, SummaryStatus, StatusInfo);
    }
    tellPrintoutResult(c, printout, printed);
    readWholeKey(c);
}

}  // namespace

void showSummaryScreen(Console& c, const ViewerState& view, TextWriter& printout) {
    const std::string fileName = view.currentFileName.str();
    DownloadSummary s = summarizeDownload(view.lineTable, view.fileKind);
    drawSummary(c, s, fileName);
    showStatus(c, SummaryStatus, StatusInfo);
    setWindow(c, 1, QuestionRow, 80, QuestionRow);
    useColours(c, ColourRole::Text);
    gotoXY(c, 1, 1);
    printText(c, " Print this summary [Y/N]? <N> ");
    if (upperKey(readWholeKey(c)) == 'Y') printSummary(c, printout, s, fileName);
}
