// The summary page of the printout.
#include "records/summary_printout.h"

#include <cstdio>

#include "records/decoding.h"
#include "records/formatted_text.h"
#include "records/printout.h"
#include "records/summary_chart.h"

namespace {

// Builds the summary page as a list of text lines and then writes it out. summaryBodyLines
// collects the lines in page order by handing one vector to the add functions, which append their
// block and close it with an empty line. printSummaryPage puts the header block before those
// lines, adds the line ends and finishes with a form feed. The column widths of each heading and
// its rows are chosen together, so a change to one format string needs the same change in the
// other.
void addCounts(std::vector<std::string>& lines, const char* heading, const std::vector<CodeCount>& counts) {
    lines.push_back(formatted(" %-30s %6s  %s", heading, "COUNT", "LAST AT (TOTAL HOURS)"));
    for (const CodeCount& c : counts)
        lines.push_back(formatted("   %-28.28s %6d  %13s", c.name.c_str(), c.count,
                                  c.count > 0 ? hoursText(c.lastHours).c_str() : "-"));
    if (counts.empty()) lines.push_back("   none");
    lines.push_back("");
}

// Turns a figure into text first, so each reading can have its own number of decimals while
// addReading pads all of them to the same column width.
std::string figureText(double value, const char* format) { return formatted(format, value); }

void addReading(std::vector<std::string>& lines, const char* name, const ReadingFigures& r, const char* format) {
    // Without readings the figures have no meaning, so one line says so in place of the numbers.
    if (r.count == 0) {
        lines.push_back(formatted("   %-20s  no readings", name));
        return;
    }
    // Three spaces and a 20-wide name take 23 columns, the same as one space and the 22-wide
    // heading in addReadings. The full row comes to 75 columns.
    lines.push_back(formatted("   %-20s %7s %13s %7s %7s %13s", name, figureText(r.minimum, format).c_str(),
                              hoursText(r.minimumHours).c_str(), figureText(r.mean, format).c_str(),
                              figureText(r.maximum, format).c_str(), hoursText(r.maximumHours).c_str()));
}

void addReadings(std::vector<std::string>& lines, const DownloadSummary& s) {
    lines.push_back(
        formatted(" %-22s %7s %13s %7s %7s %13s", "READINGS", "MINIMUM", "AT HOURS", "MEAN", "MAXIMUM", "AT HOURS"));
    const bool history = s.fileKind == FileKind::History;
    addReading(lines, "Coolant (C)", s.coolantCelsius, "%.0f");
    addReading(lines, "Coolant (F)", s.coolantFahrenheit, "%.0f");
    addReading(lines, history ? "Input voltage (FI)" : "Input voltage", s.inputVoltage, "%.1f");
    // The second voltage is listed only for history files; there the first one gets the (FI) label
    // to tell the two apart.
    if (history) addReading(lines, "Input voltage (IN)", s.secondVoltage, "%.1f");
    if (s.hasFlameClasses)
        lines.push_back(
            formatted("   %-20s G %d   F %d   O %d", "Flame readings", s.flameGood, s.flameFair, s.flameOver));
    lines.push_back("");
}

void addChart(std::vector<std::string>& lines, const DownloadSummary& s, ChartReading reading) {
    // The chart is drawn from the summary and then turned into lines with the plain glyph set,
    // which keeps it printable as simple text.
    for (std::string& line : chartLines(drawChart(s, reading), reading, PlainChartGlyphs)) lines.push_back(line);
    lines.push_back("");
}

}  // namespace

std::vector<std::string> summaryBodyLines(const DownloadSummary& s, const std::string& fileName) {
    std::vector<std::string> lines;
    // The name is cut at 40 characters so that a long one cannot push the line past the page
    // width.
    lines.push_back(formatted(" SUMMARY OF %.40s", fileName.c_str()));
    if (s.recordCount > 0)
        lines.push_back(formatted(" %d records from %s to %s total hours", s.recordCount,
                                  hoursText(s.firstHours).c_str(), hoursText(s.lastHours).c_str()));
    else lines.push_back(" No records");
    if (s.unreadableLines > 0)
        lines.push_back(
            formatted(" %d %s could not be read", s.unreadableLines, s.unreadableLines == 1 ? "line" : "lines"));
    lines.push_back("");
    addCounts(lines, "ERRORS", s.errors);
    // The heading and the list are chosen by the same test and must stay paired: events for a
    // history file, states for the others.
    addCounts(lines, s.fileKind == FileKind::History ? "EVENTS" : "STATES",
              s.fileKind == FileKind::History ? s.events : s.states);
    addReadings(lines, s);
    addChart(lines, s, ChartReading::Coolant);
    addChart(lines, s, ChartReading::Voltage);
    return lines;
}

void printSummaryPage(TextWriter& out, const DownloadSummary& s, const std::string& fileName) {
    // Nothing is written, not even the header block, when the writer is not open.
    if (!writerIsOpen(out)) return;
    PrintedFile printed{s.header, s.fileKind, s.fileKind == FileKind::History, 0};
    printHeaderBlock(out, printed);
    for (const std::string& line : summaryBodyLines(s, fileName)) {
        writeText(out, line);
        writeText(out, "\n");
    }
    // The form feed ends the page, so whatever is printed next starts on a new sheet.
    writeText(out, "\f");
}
