// What the summary becomes: the chart cells, the JSON object, the printout text and the
// report page, on small summaries whose values are known.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/decoding.h"
#include "records/summary_chart.h"
#include "records/summary_json.h"
#include "records/summary_printout.h"
#include "records/summary_report.h"

namespace {

// Feeds small hand-made summaries to the chart, the JSON object, the printout lines and the report
// page, and checks the resulting cells or text. This helper makes one record with a coolant and a
// voltage reading, and summaryOf gathers such records with their count and range of hours. The
// tests compare exact strings where the layout matters and search for fragments where the place in
// the output is not fixed.
RecordPoint point(double hours, double celsius, bool error = false) {
    RecordPoint p;
    p.hours = hours;
    p.hasCoolant = true;
    p.coolantCelsius = celsius;
    p.hasVoltage = true;
    p.voltage = 24.0;
    p.isError = error;
    return p;
}

DownloadSummary summaryOf(std::vector<RecordPoint> points) {
    DownloadSummary s;
    s.fileKind = FileKind::Error;
    s.points = std::move(points);
    // Counted from s.points, because the parameter has been moved from by now.
    s.recordCount = static_cast<int>(s.points.size());
    for (const RecordPoint& p : s.points) {
        // The address test lets the first point set both ends of the range, whatever the members
        // start as. Points need not be in order: 10, 20, 15 gives 10 to 20.
        if (p.hours < s.firstHours || &p == &s.points.front()) s.firstHours = p.hours;
        if (p.hours > s.lastHours || &p == &s.points.front()) s.lastHours = p.hours;
    }
    return s;
}

TEST(SummaryChart, EachPointIsOneHalfOfItsCell) {
    // Lowest hours in the first column, highest in the last; 12 levels over 6 rows.
    DownloadSummary s = summaryOf({point(10, 0), point(20, 110, true), point(15, 50)});
    // The 11 columns cover 10 to 20 hours, one column an hour, so 15 hours falls in column 5. The
    // 12 levels cover 0 to 110 degrees, ten degrees a level.
    Chart c = drawChart(s, ChartReading::Coolant, 11, 6);
    EXPECT_EQ(c.pointCount, 3);
    EXPECT_EQ(c.low, 0);
    EXPECT_EQ(c.high, 110);
    // Cells are stored row by row from the top, so row 0 holds the highest readings.
    auto at = [&c](int row, int column) { return c.cells[static_cast<std::size_t>(row * c.columns + column)]; };
    EXPECT_EQ(at(5, 0), LowerHalf);   // 0: level 0, bottom row
    EXPECT_EQ(at(0, 10), UpperHalf);  // 110: level 11, top row
    EXPECT_EQ(at(3, 5), UpperHalf);   // 50 of 110: level 5, the upper half of row 3 (levels 4 and 5)
    // Exactly three lit cells means that no point is drawn twice and nothing is drawn between
    // points.
    int lit = 0;
    for (std::uint8_t cell : c.cells) lit += cell != 0;
    EXPECT_EQ(lit, 3);
    // One mark per column, set where an error record falls: here the one at 20 hours, in the last
    // column.
    EXPECT_EQ(c.errorMarks,
              (std::vector<bool>{false, false, false, false, false, false, false, false, false, false, true}));
    // All at the same hours: the middle column; one reading only: the middle level.
    Chart one = drawChart(summaryOf({point(7, 30)}), ChartReading::Coolant, 11, 6);
    // Row 3, column 5 is level 5, the lower of the two middle levels of 0 to 11.
    EXPECT_EQ(one.cells[static_cast<std::size_t>(3 * 11 + 5)], UpperHalf);
    // Lowest and highest hours are equal, so there is no range to scale by and the middle of the
    // 72 columns is taken.
    EXPECT_EQ(chartColumnOf(7, 7, 7, 72), 36);
}

TEST(SummaryChart, LinesAre79ColumnsWithTheScaleTheMarksAndTheHours) {
    DownloadSummary s = summaryOf({point(1.5, -12), point(9.75, 85, true)});
    std::vector<std::string> lines =
        chartLines(drawChart(s, ChartReading::Coolant), ChartReading::Coolant, PlainChartGlyphs);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(ChartRows + 2));
    // 79 is a 7-character scale, ending in its bar, and 72 chart columns.
    for (const std::string& line : lines) EXPECT_EQ(line.size(), 79u) << line;
    EXPECT_EQ(lines[0].substr(0, 8), "    85|" + std::string(1, lines[0][7]));
    // The higher reading is also the later one, so it ends the top line as an upper half; the
    // lower one begins the bottom line as a '.', a lower half.
    EXPECT_EQ(lines[0].back(), '\'');
    EXPECT_EQ(lines[ChartRows - 1].substr(0, 8), "   -12|.");
    EXPECT_EQ(lines[ChartRows], " error+" + std::string(71, '-') + "^");
    EXPECT_EQ(lines[ChartRows + 1].substr(0, 16), " hours 1:30:00.0");
    // The last hours are set flush right: nine characters from position 70 end at the 79th.
    EXPECT_EQ(lines[ChartRows + 1].substr(70), "9:45:00.0");
    EXPECT_NE(lines[ChartRows + 1].find("Coolant temperature (C)"), std::string::npos);
    // No readings at all: no scale, and the title says so.
    std::vector<std::string> none =
        chartLines(drawChart(DownloadSummary{}, ChartReading::Voltage), ChartReading::Voltage, PlainChartGlyphs);
    EXPECT_EQ(none[0].substr(0, 7), "      |");
    EXPECT_NE(none.back().find("Input voltage (V): no readings"), std::string::npos);
}

TEST(SummaryJson, MissingValuesAreNullAndNumbersBare) {
    DownloadSummary s;
    s.fileKind = FileKind::Start;
    s.header.owner = "A \"quoted\" name";
    s.header.totalHours = "80.261";
    // A blank field counts as missing, so it must come out as null, while the total hours above go
    // out as a bare number.
    s.header.totalCycles = " ";
    std::string json = summaryJson(s, "C1.STR");
    EXPECT_EQ(json.back(), '\n');
    // An empty list and null differ here: a start file has an errors list with nothing in it, but
    // its events are null.
    for (const char* part :
         {"\"file\":\"C1.STR\"", "\"kind\":\"start\"", "\"owner\":\"A \\\"quoted\\\" name\"", "\"total_hours\":80.261",
          "\"total_cycles\":null", "\"power_hours\":null", "\"model\":null", "\"records\":0", "\"first_hours\":null",
          "\"errors\":[]", "\"events\":null", "\"states\":[]", "\"coolant_c\":null", "\"second_voltage\":null",
          "\"flame_classes\":null"})
        EXPECT_NE(json.find(part), std::string::npos) << part << " in " << json;
    // JSON has no way to write a not-a-number or an infinity. The search covers keys and texts as
    // well, so a key containing "inf" would fail here too.
    EXPECT_EQ(json.find("nan"), std::string::npos);
    EXPECT_EQ(json.find("inf"), std::string::npos);
}

TEST(SummaryPrintout, EveryLineFitsEightyColumns) {
    DownloadSummary s = summaryOf({point(1, 20, true), point(2, 30)});
    // Large on purpose: a six-digit count and five-digit hours test the width of the columns.
    // 99999.5 hours is shown as 99999:30:00.0.
    s.errors.push_back(CodeCount{"Ignition Coil (10)", 10, 123456, 99999.5});
    s.unreadableLines = 2;
    std::vector<std::string> lines = summaryBodyLines(s, "C12345.ERR");
    EXPECT_EQ(lines[0], " SUMMARY OF C12345.ERR");
    EXPECT_EQ(lines[1], " 2 records from 1:00:00.0 to 2:00:00.0 total hours");
    EXPECT_EQ(lines[2], " 2 lines could not be read");
    bool errorListed = false;
    for (const std::string& line : lines) {
        EXPECT_LE(line.size(), 80u) << line;
        // The row has to match to the character, but its place among the lines is left open.
        if (line == "   Ignition Coil (10)           123456  99999:30:00.0") errorListed = true;
    }
    EXPECT_TRUE(errorListed);
}

TEST(SummaryReport, TextsFromTheFileAreEscapedAndThePageFetchesNothing) {
    // Both kinds of quote are escaped, so the text can stand inside an attribute, and a control
    // character becomes the replacement character U+FFFD.
    EXPECT_EQ(htmlEscaped("<a href='x'>\"&\"</a>\x01"),
              "&lt;a href=&#39;x&#39;&gt;&quot;&amp;&quot;&lt;/a&gt;&#xFFFD;");
    ReportedFile f{"<b>.ERR", summaryOf({point(1, 20), point(2, 30, true), point(3, 25)})};
    f.summary.header.owner = "<script>alert(1)</script>";
    f.summary.header.heaterSerial = "H&1";
    SavingsInputs none;
    std::string page = reportHtml({f}, none);
    // Holds for the page as a whole, so the report itself can have no script element either.
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(page.find("H&amp;1"), std::string::npos);
    EXPECT_NE(page.find("&lt;b&gt;.ERR"), std::string::npos);
    // The plain text "http" may stand nowhere in the page, so even an SVG namespace address would
    // fail this check.
    for (const char* outside : {"http", "src=", "<link", "@import", "url("})
        EXPECT_EQ(page.find(outside), std::string::npos) << outside;
    EXPECT_NE(page.find("@media print"), std::string::npos);
    // Inputs with no currency chosen give this sentence in place of the savings figures.
    EXPECT_NE(page.find("No savings inputs yet"), std::string::npos);
    // Counts occurrences by searching again from one character past the last hit.
    auto count = [&page](const std::string& what) {
        int n = 0;
        for (std::size_t at = page.find(what); at != std::string::npos; at = page.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("<circle class=\"point\""), 2 * 3);  // both charts, a point per record
    EXPECT_EQ(count("<line class=\"error-mark\""), 2 * 1);
}

TEST(SummaryReport, SavingsAreTheSavingsBoxsFigures) {
    // US costs, T 100, H 60, E 1.0, F 1.10, M 1.13, model K60: the box shows $201.88.
    ReportedFile f{"C1.HIS", DownloadSummary{}};
    f.summary.fileKind = FileKind::History;
    f.summary.header.totalHours = "100";
    f.summary.header.flameHours = "60";
    SavingsInputs us{'U', 1.10, 1.0, 1.13, 0, 0.0};
    std::string page = reportHtml({f}, us);
    // Idling costs 100 * 1.0 * 1.10 = 110 in fuel and 100 * 1.13 = 113 in maintenance; the heater
    // burns 60 * 0.32 * 1.10 = 21.12. 110 + 113 - 21.12 = 201.88.
    EXPECT_NE(page.find("savings on this unit: $201.88"), std::string::npos);
    EXPECT_NE(page.find("Savings = 100.00 hrs idling"), std::string::npos);
    // Canadian costs: 327.66, the heater rate 1.21 l/hr.
    SavingsInputs canadian{'C', 0.50, 3.8, 1.74, 0, 0.0};
    // The same file twice, so the total must be twice one unit's savings. One unit is 190 + 174 -
    // 36.34 = 327.66, using the unrounded litre rate; with the 1.21 shown on the page it would be
    // 327.70.
    page = reportHtml({f, f}, canadian);
    EXPECT_NE(page.find("savings on this unit: $327.66"), std::string::npos);
    EXPECT_NE(page.find("1.21 l/hr"), std::string::npos);
    EXPECT_NE(page.find("All 2 files"), std::string::npos);
    EXPECT_NE(page.find("$655.32"), std::string::npos);  // both heaters together
}

}  // namespace
