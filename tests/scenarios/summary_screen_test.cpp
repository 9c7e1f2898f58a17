// The viewer's summary key on every kind of download file: what the screen shows at the
// next key wait, the way back to the same rows with Esc, and the summary's printout.
#include <gtest/gtest.h>

#include "app/view_flow.h"
#include "records/decoding.h"
#include "records/download_summary.h"
#include "records/summary_printout.h"
#include "tests/support/test_support.h"

namespace {

// Row n (1-25) of a screen as the memory terminal recorded it at a key wait.
std::string rowOf(const std::string& screen, int row) {
    std::size_t at = 0;
    for (int r = 1; r < row; ++r) at = screen.find('\n', at) + 1;
    return screen.substr(at, screen.find('\n', at) - at);
}

// A file of the kind with 30 records, newest first, every fifth an error.
std::string downloadFile(FileKind kind) {
    const bool history = kind == FileKind::History;
    std::string bytes = "OWNER <b>\r\n12/05/2006\r\nH-778\r\nC12345\r\n";
    bytes += history ? "123456,321,41.425,80.261,000,000,150,61.0,+78.4,24.0,24.0,0,2.071250,03,0258,9C\r\n"
                     : "3,1234,41.425,80.261,1,1,150,-22.2,31.8,24.0\r\n";
    char line[160];
    for (int r = 0; r < 30; ++r) {
        double hours = 60.0 - r;
        bool error = r % 5 == 0;
        if (history)
            std::snprintf(line, sizeof line, " , , ,%1.6f,%03d,107,150,62.3,%+05.1f,%1.1f,23.7,3,2.0\r\n", hours,
                          error ? 4 : 101 + r % 4, 20.0 + r * 2, 24.0 - r * 0.1);
        else
            std::snprintf(line, sizeof line, " , , ,%1.3f,%d,%d,87,-22.2,%1.1f,%1.1f\r\n", hours, error ? 3 : 0,
                          error ? 7 : 8 + r % 2, 20.0 + r * 2, 24.0 - r * 0.1);
        bytes += line;
    }
    return bytes;
}

struct SummaryKey : ::testing::Test {
    TempFolder folder;
    std::unique_ptr<TestRig> rig = makeTestRig();

    // Views the file, moves down three rows, opens the summary, answers `answer` (after Y
    // a key once the printout is told), and leaves the list and the print question with
    // Esc and N.
    void viewWithSummary(FileKind kind, const char* name, char answer) {
        writeFileBytes(name, downloadFile(kind));
        rig->ps().view.currentFileName = name;
        rig->ps().view.fileKind = kind;
        for (int i = 0; i < 3; ++i) pressKey(rig->terminal, namedKey(NamedKey::Down));
        pressKey(rig->terminal, altKey('s'));
        pressKey(rig->terminal, charKey(answer));
        if (answer == 'y') pressKey(rig->terminal, charKey(' '));
        pressKey(rig->terminal, charKey('\x1b'));
        typeText(rig->terminal, "n");
        ASSERT_EQ(openAndShowFile(rig->ps().console, rig->ps().view, rig->ps().printoutStream), 1);
        EXPECT_EQ(rig->terminal.readsPastEnd, 0);
    }
    const std::vector<std::string>& waits() const { return rig->terminal.shownAtKeyWaits; }

    // The summary screen of a file of these bytes, opened straight from the list and left
    // without printing; "" when the view did not reach it.
    std::string summaryShownFor(const char* name, FileKind kind, const std::string& bytes) {
        writeFileBytes(name, bytes);
        rig->ps().view.currentFileName = name;
        rig->ps().view.fileKind = kind;
        pressKey(rig->terminal, altKey('s'));
        pressKey(rig->terminal, charKey('n'));
        pressKey(rig->terminal, charKey('\x1b'));
        typeText(rig->terminal, "n");
        if (openAndShowFile(rig->ps().console, rig->ps().view, rig->ps().printoutStream) != 1 || waits().size() < 2)
            return "";
        return waits()[1];
    }
};

TEST_F(SummaryKey, EachKindShowsItsSummaryAndEscReturnsToTheSameRows) {
    const std::pair<FileKind, const char*> files[] = {{FileKind::History, "C12345.HIS"},
                                                      {FileKind::Error, "C12345.ERR"},
                                                      {FileKind::Start, "C12345.STR"},
                                                      {FileKind::OldError, "C12345.OLD"}};
    for (const auto& [kind, name] : files) {
        SCOPED_TRACE(name);
        rig = makeTestRig();
        viewWithSummary(kind, name, '\x1b');
        // Waits: the list, three moves, the summary, the list again, the print question.
        ASSERT_EQ(waits().size(), 7u);
        const std::string& before = waits()[3];
        const std::string& summary = waits()[4];
        const std::string& after = waits()[5];
        EXPECT_EQ(rowOf(before, 25).substr(0, 32), " [Esc] >Exit    [ALT-S] >Summary");
        EXPECT_EQ(rowOf(summary, 1).find(std::string(" SUMMARY OF ") + name + "   " + downloadKindTitle(kind)), 0u);
        EXPECT_NE(rowOf(summary, 1).find("Owner: OWNER <b>"), std::string::npos);
        EXPECT_EQ(rowOf(summary, 4).substr(0, 50), " 30 records from 31:00:00.0 to 60:00:00.0 total ho");
        const std::string errorName = kind == FileKind::History ? "Overheat (4)" : "Coolant Flow (3)";
        EXPECT_EQ(rowOf(summary, 5).substr(0, 40),
                  " " + (errorName + std::string(18, ' ')).substr(0, 18) + "  6 last 60:00:00    ");
        EXPECT_EQ(rowOf(summary, 7).substr(0, 8), kind == FileKind::History ? " Events:" : " States:");
        EXPECT_EQ(rowOf(summary, 24).substr(0, 31), " Print this summary [Y/N]? <N> ");
        // Coolant 20 to 78 C from the newest record back; the scale at the left.
        EXPECT_EQ(rowOf(summary, 8).substr(0, 7), "    78\xB3");
        EXPECT_EQ(rowOf(summary, 13).substr(0, 7), "    20\xB3");
        // The newest record (60 h, 20 C) is the lower half of the last plot cell, the
        // oldest (31 h, 78 C) the upper half of the first; an error falls on both ends.
        EXPECT_EQ(rowOf(summary, 13)[78], '\xDC');
        EXPECT_EQ(rowOf(summary, 8)[7], '\xDF');
        const std::string axis = rowOf(summary, 14);
        EXPECT_EQ(axis.substr(0, 7), " error\xC0");
        EXPECT_EQ(std::count(axis.begin(), axis.end(), '\x04'), 6);
        EXPECT_EQ(axis[78], '\x04');
        EXPECT_EQ(rowOf(summary, 15).substr(0, 16), " hours 31:00:00.");
        EXPECT_EQ(rowOf(summary, 23).find("Input voltage (V)") != std::string::npos, true);
        // Back in the list: the same rows, header and key help as before the key.
        for (int row = 1; row <= 25; ++row) EXPECT_EQ(rowOf(after, row), rowOf(before, row)) << "row " << row;
    }
}

TEST_F(SummaryKey, ErrorsThatDoNotFitAreCountedAsMore) {
    // Errors 1 to 6, error n occurring 7 - n times: the most frequent first, two a row.
    std::string bytes = "OWNER\r\n12/05/2006\r\nH-778\r\nC12345\r\n3,1234,41.425,80.261,1,1,150,-22.2,31.8,24.0\r\n";
    for (int code = 1; code <= 6; ++code)
        for (int n = 0; n < 7 - code; ++n)
            bytes +=
                " , , ," + std::to_string(code * 10 + n) + ".000," + std::to_string(code) + ",7,87,-22.2,20.0,24.0\r\n";
    const std::string summary = summaryShownFor("C12345.ERR", FileKind::Error, bytes);
    ASSERT_FALSE(summary.empty());
    EXPECT_EQ(rowOf(summary, 5).substr(0, 78),
              " Start (1)           6 last 15:00:00    Flame Out (2)       5 last 24:00:00   ");
    EXPECT_EQ(rowOf(summary, 6), " Coolant Flow (3)    4 last 33:00:00    and 3 more" + std::string(30, ' '));
    EXPECT_EQ(rowOf(summary, 7).substr(0, 19), " States:  Error 21 ");
}

TEST_F(SummaryKey, HoursPastTenThousandStayWholeInTheirRows) {
    std::string bytes =
        "OWNER\r\n12/05/2006\r\nH-778\r\nC12345\r\n"
        "123456,54321,43210.5,54321.25,000,000,150,61.0,+78.4,24.0,24.0,0,12345.5,03,0258,9C\r\n";
    bytes += " , , ,54321.250000,011,107,150,62.3,+20.0,24.0,23.7,3,2.0\r\n";
    bytes += " , , ,54300.500000,004,107,150,62.3,+21.0,24.0,23.7,3,2.0\r\n";
    const std::string summary = summaryShownFor("C12345.HIS", FileKind::History, bytes);
    ASSERT_FALSE(summary.empty());
    const std::string totals = rowOf(summary, 3);
    EXPECT_NE(totals.find("Total 54321:15:00 "), std::string::npos) << totals;
    EXPECT_NE(totals.find(" Power 12345:30:00"), std::string::npos) << totals;
    EXPECT_EQ(rowOf(summary, 5).substr(0, 78),
              " Overheat (4)        1 last 54300:30:00 Coolant Pump (11)   1 last 54321:15:00");
}

TEST_F(SummaryKey, PrintAppendsTheSummaryAndLeavesTheFilePrintoutAsItWas) {
    ASSERT_TRUE(openStreamWriter(rig->ps().printoutStream, "PRINTOUT.TXT"));
    viewWithSummary(FileKind::History, "C12345.HIS", 'y');
    commitWriter(rig->ps().printoutStream);
    LineTable table;
    table.lines.assign(1, "");
    std::string bytes = downloadFile(FileKind::History);
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t end = bytes.find('\n', at);
        table.lines.push_back(bytes.substr(at, end - at + 1));
        at = end + 1;
    }
    table.lineCount = static_cast<int>(table.lines.size()) - 1;
    TextWriter expected;
    ASSERT_TRUE(openStreamWriter(expected, "EXPECTED.TXT"));
    printSummaryPage(expected, summarizeDownload(table, FileKind::History), "C12345.HIS");
    commitWriter(expected);
    EXPECT_EQ(readFileBytes("PRINTOUT.TXT"), readFileBytes("EXPECTED.TXT"));
    const std::string printout = readFileBytes("PRINTOUT.TXT");
    EXPECT_NE(printout.find(" SUMMARY OF C12345.HIS\r\n"), std::string::npos);
    EXPECT_EQ(printout.find('\xDF'), std::string::npos);  // plain characters on paper
    // The printout was told as every printout is, at the next key wait, over the summary;
    // then the list came back.
    EXPECT_EQ(keyWaitShowing(rig->terminal, "Printing summary ..."), -1);  // a notice, no key wait on it
    ASSERT_EQ(waits().size(), 8u);
    EXPECT_EQ(rowOf(waits()[5], 25).substr(0, 28), " Printed to PRINTOUT.TXT in ");
    EXPECT_EQ(rowOf(waits()[5], 1).substr(0, 22), " SUMMARY OF C12345.HIS");
    EXPECT_EQ(rowOf(waits()[6], 25).substr(0, 32), " [Esc] >Exit    [ALT-S] >Summary");
}

}  // namespace
