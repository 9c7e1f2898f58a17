// Download files for other programs: CSV quoting and JSON escaping, and the values of a
// row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/record_export.h"

namespace {

// Checks how the text lines of a download file become export rows, and how rows are written as CSV
// and JSON. The helper wraps plain strings in a line table, exportRows turns that into one row for
// the summary line and one for each record line after it, and csvLine and jsonLine render the
// cells. Cells are looked up by column name in one test and by fixed position in others (6 is
// hours, 12 and 13 the coolant in Celsius and Fahrenheit), so moving a column means changing those
// numbers too.
LineTable tableOf(const std::vector<std::string>& lines) {
    LineTable t;
    // Entry 0 is an empty filler, so that lines[1] is the first line of the file; lineCount leaves
    // it out and is one less than the vector's size.
    t.lines.assign(1, std::string());
    for (const std::string& l : lines) t.lines.push_back(l + "\n");
    t.lineCount = static_cast<int>(lines.size());
    return t;
}

// Four header lines (owner, date, heater serial, module serial), the summary line and one record
// line, so two rows are expected.
const std::vector<std::string> HistoryLines = {
    "O'NEIL",
    "12/05/2006",
    "H-778",
    "C12345",
    "123456,321,41.425,80.261,000,000,150,61.0,+78.4,24.0,24.0,0,2.071250,03,0258,9C",
    " , , ,9.579583,101,107,150,62.3,-04.9,24.0,23.7,3,2.25",
};

TEST(RecordExport, CsvQuotesOnlyWhatNeedsIt) {
    // A comma, a quote or a line break brings on the quotes, and a quote inside is doubled. Empty
    // fields and blanks at the edges go out as they are.
    EXPECT_EQ(csvLine({"plain", "a,b", "say \"hi\"", "two\nlines", "", " blank "}),
              "plain,\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\",, blank \r\n");
}

TEST(RecordExport, JsonEscapesAndWritesNumbersBare) {
    // The flag in a cell marks it as a number: 12.5 goes out without quotes, and an empty number
    // becomes null rather than an empty string.
    ExportRow row = {{"a\"b\\c\x01", false}, {"12.5", true}, {"", true}};
    EXPECT_EQ(jsonLine({"t", "n", "missing"}, row), "{\"t\":\"a\\\"b\\\\c\\u0001\",\"n\":12.5,\"missing\":null}\n");
}

TEST(RecordExport, RowsTakeTheHeaderAndEachLinesValues) {
    std::vector<ExportRow> rows = exportRows("x/C12345.HIS", tableOf(HistoryLines), FileKind::History);
    // Fatal, because the checks below index rows[1].
    ASSERT_EQ(rows.size(), 2u);
    const std::vector<std::string>& names = exportColumnNames();
    ASSERT_EQ(rows[1].size(), names.size());
    auto value = [&](int row, const char* name) {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return rows[static_cast<std::size_t>(row)][i].text;
        // A misspelt column name gives a text that matches no expected value, instead of a read
        // past the end of the row.
        return std::string("no such column");
    };
    EXPECT_EQ(value(0, "file"), "x/C12345.HIS");
    EXPECT_EQ(value(0, "owner"), "O'NEIL");
    EXPECT_EQ(value(0, "record"), "0");
    // The summary row takes the total hours, the fourth field, and not the flame hours, 41.425,
    // before them.
    EXPECT_EQ(value(0, "hours"), "80.261");
    EXPECT_EQ(value(0, "switch"), "download");
    EXPECT_EQ(value(1, "record"), "1");
    EXPECT_EQ(value(1, "hours"), "9.579583");
    // Tenths of a second are cut, not rounded: 0.579583 hours is 34 minutes and 46.4988 seconds,
    // shown as 46.4.
    EXPECT_EQ(value(1, "hours_hms"), "9:34:46.4");
    EXPECT_EQ(value(1, "event_or_error"), "Switched On");
    EXPECT_EQ(value(1, "flame_reading"), "150");
    // The padding zero of "-04.9" is dropped. The Fahrenheit value is worked out from it: -4.9 * 9
    // / 5 + 32 = 23.18, shown as 23.2.
    EXPECT_EQ(value(1, "coolant_c"), "-4.9");
    EXPECT_EQ(value(1, "coolant_f"), "23.2");
    EXPECT_EQ(value(1, "voltage"), "24.0");
    EXPECT_EQ(value(1, "second_voltage"), "23.7");
    EXPECT_EQ(value(1, "switch"), "on");
    // A kind 2 file has no flame reading and no second voltage: empty, never a made-up 0.
    std::vector<ExportRow> kind2 =
        exportRows("C1.ERR",
                   tableOf({"A", "B", "", "C1", "3,1234,41.425,80.261,1,1,150,-22.2,31.8,24.0",
                            " , , ,2.589,3,1,87,-22.2,-0.2,24.0"}),
                   FileKind::Error);
    ASSERT_EQ(kind2.size(), 2u);
    EXPECT_EQ(kind2[1][10].text, "");
    EXPECT_EQ(kind2[1][15].text, "");
    EXPECT_EQ(kind2[1][12].text, "-0.2");
}

// Numbers as JSON and CSV readers take them, digit for digit; null where not finite.
TEST(RecordExport, NumbersAreWrittenInAFormEveryReaderTakesWithNoDigitLost) {
    // Far more digits than a double can hold, so the text comes out unchanged only if it is not
    // passed through one.
    const std::string huge = "1234567890123456789012345678901234567890123456789012345678901234567890.125";
    struct Case {
        const char* field;
        std::string hours;
    };
    // Surplus leading zeros, a plus sign and a bare trailing point go, and a missing zero before
    // the point is added, while trailing zeros stay: "-007.50" becomes "-7.50". Text after the
    // number is cut, text without a number counts as 0, and a number too large for a double leaves
    // the cell empty.
    const Case cases[] = {
        {"007", "7"},       {".5", "0.5"},         {"-.5", "-0.5"},      {"+5", "5"},
        {"5.", "5"},        {"-007.50", "-7.50"},  {"0.000", "0.000"},   {"00", "0"},
        {"1E+05", "1E+05"}, {"2.5e-3x", "2.5e-3"}, {"12abc", "12"},      {"abc", "0"},
        {"1e999", ""},      {"-1e999", ""},        {huge.c_str(), huge}, {"  42", "42"},
    };
    for (const Case& c : cases) {
        // The same text serves as hours and as coolant temperature, so one row checks both
        // columns.
        std::vector<ExportRow> rows =
            exportRows("C1.ERR",
                       tableOf({"A", "B", "", "C1", "3,1234,41.425,80.261,1,1,150,-22.2,31.8,24.0",
                                std::string(" , , ,") + c.field + ",3,1,87,-22.2," + c.field + ",24.0"}),
                       FileKind::Error);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[1][6].text, c.hours) << c.field;   // hours
        EXPECT_EQ(rows[1][12].text, c.hours) << c.field;  // coolant_c
        if (c.hours.empty()) {
            EXPECT_EQ(rows[1][13].text, "") << c.field;  // and so coolant_f
            EXPECT_NE(jsonLine(exportColumnNames(), rows[1]).find("\"hours\":null,"), std::string::npos) << c.field;
        }
    }
    // A Celsius value that is finite, but whose Fahrenheit value is not.
    std::vector<ExportRow> rows = exportRows(
        "C1.ERR", tableOf({"A", "B", "", "C1", "3,1234,41.425,80.261,1,1,150,-22.2,1.7e308,24.0"}), FileKind::Error);
    EXPECT_EQ(rows[0][12].text, "1.7e308");
    // 1.7e308 * 9 / 5 lies above the largest double, about 1.8e308, so there is no finite value to
    // write.
    EXPECT_EQ(rows[0][13].text, "");
    const std::string line = jsonLine(exportColumnNames(), rows[0]);
    EXPECT_NE(line.find("\"coolant_c\":1.7e308,\"coolant_f\":null,"), std::string::npos) << line;
    EXPECT_EQ(csvLine({rows[0][12].text, rows[0][13].text}), "1.7e308,\r\n");
    // A Fahrenheit value past 1e56 is written whole.
    rows = exportRows("C1.ERR", tableOf({"A", "B", "", "C1", "3,1234,41.425,80.261,1,1,150,-22.2,1e60,24.0"}),
                      FileKind::Error);
    EXPECT_EQ(rows[0][13].text.size(), 63u) << rows[0][13].text;  // 61 digits, the point and one decimal
}

}  // namespace
