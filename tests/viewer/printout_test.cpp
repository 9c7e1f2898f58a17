// The bytes the printout puts into PRINTOUT.TXT: page headers, units, footers, limits.
#include <gtest/gtest.h>

#include <cstdio>

#include "console/key_input.h"
#include "platform/folder_ops.h"
#include "frame/screen_frame.h"
#include "tests/support/test_support.h"
#include "records/decoding.h"
#include "frame/printout_stream.h"
#include "viewer/print_file.h"
#include "viewer/screen_viewer.h"

namespace {

// A line whose format ended in "\r\n": the text file turns its LF into CR LF.
std::string L(const std::string& text) { return text + "\r\r\n"; }
std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// The bytes of a file to be printed, where a line ends in a single CR LF. L() above is for the
// printed side, which has a second CR, so the two are not interchangeable in the byte comparisons
// below.
std::string crlf(std::initializer_list<std::string> lines) {
    std::string bytes;
    for (const std::string& l : lines) bytes += l + "\r\n";
    return bytes;
}

// Owner, download date, heater serial and module serial take four lines, and the summary is the
// fifth. Its third and fourth fields are the flame and total hours: 41.425 prints as 41:25:30.0,
// 80.261 as 80:15:39.6, and 41.425 / 80.261 = 0.516 as the 52% duty cycle.
const std::string HistoryHeaderLines =
    crlf({"NORTHERN FREIGHT", "12/05/2006", "H-778", "C12345",
          "123456,321,41.425,80.261,000,000,150,61.0,+78.4,24.0,24.0,0,2.071250,03,0258,9C"});
// The summary of an error file has the error code in the fifth field and the state in the sixth;
// here both are 1, which prints as Standby with Start (1). The empty third line is a missing
// heater serial and still has to be there, because the header is read by line position.
const std::string ErrorHeaderLines =
    crlf({"SMITH TRUCKING", "05/11/2006", "", "C777", "3,1234,41.425,80.261,1,1,150,-22.2,31.8,24.0"});

// Identical records at 1.5 hours, with error code 0 in the fifth field and the given state in the
// sixth. State 5 prints as Full Output on one line; state 9 prints as Switched Off after a blank
// line, so such a record uses two lines of a page.
std::string errorRecords(int count, int state = 5) {
    std::string bytes;
    for (int i = 0; i < count; ++i) bytes += " , , ,1.5,0," + std::to_string(state) + ",87,-22.2,-0.2,24.0\r\n";
    return bytes;
}

// One errorRecords() line as printed: 1.5 hours is 1:30:00.0, and -0.2 degrees C rounds to 0,
// which is 32 degrees F. Error code 0 leaves the error column blank.
const std::string ErrorRecordRow = "    1:30:00.0      Full Output         0      32                          24.0";
const std::string ErrorSummaryRow = "   80:15:39.6      Standby            32      90     Start (1)            24.0";

// The order of the members matters. They are built from top to bottom, so the temporary folder
// exists before the rig, and ps can refer to the rig's state; they are destroyed in reverse, so
// the rig and its open printout stream go before the folder.
struct PrintFixture : ::testing::Test {
    TempFolder folder;
    std::unique_ptr<TestRig> rig = makeTestRig();
    ProgramState& ps = rig->ps();

    void SetUp() override { ASSERT_TRUE(openStreamWriter(ps.printoutStream, "PRINTOUT.TXT")); }

    // As the viewer leaves it: header values and the line count of the file.
    void viewed(const std::string& name, const std::string& bytes, FileKind kind, bool detailed = false) {
        writeFileBytes(name, bytes);
        TextReader r;
        ASSERT_TRUE(openTextReader(r, name));
        loadFileLines(ps.view.lineTable, r);
        closeTextReader(r);
        ps.view.fileKind = kind;
        ps.view.detailed = detailed;
        // The header values have to be taken while the lines are still loaded. Freeing the table
        // afterwards drops the text but keeps lineCount, from which the printout estimates its
        // page total; the records themselves are read from the file again when printing.
        parseFileHeader(ps.view.fileHeader, ps.view.lineTable, kind);
        freeFileLines(ps.view.lineTable);
        ps.view.currentFileName = name;
    }
    std::string printout() {
        // Reading the file without this could miss bytes that are still in the stream's buffer.
        commitWriter(ps.printoutStream);
        return readFileBytes("PRINTOUT.TXT");
    }
};

// Splits the printout at its form feeds, which are not part of the returned pages: "a\fb\f" gives
// "a" and "b". Text after the last form feed would belong to no page, so it fails the check
// instead of being dropped unnoticed.
std::vector<std::string> pagesOf(const std::string& bytes) {
    std::vector<std::string> pages;
    std::size_t start = 0;
    for (std::size_t ff; (ff = bytes.find('\f', start)) != std::string::npos; start = ff + 1)
        pages.push_back(bytes.substr(start, ff - start));
    EXPECT_EQ(start, bytes.size()) << "bytes after the last form feed";
    return pages;
}

// The lines of a page between its header (ended by the blank line after the headings)
// and its footer.
std::vector<std::string> bodyOf(const std::string& page) {
    std::size_t from = page.find("HOURS:MN:SEC");
    // The last heading row ends in CR CR LF and a blank line adds another; the 6 skips both, so
    // the body starts at its first row.
    from = page.find("\r\r\n\r\r\n", from) + 6;
    std::size_t to = page.rfind("\r\n     Note:");
    // Pages of error files have a blank line in place of the note. The trailing space in the
    // pattern is the first of the blanks in front of "Page", and searching from the end keeps
    // blank body lines from being taken for the footer.
    if (to == std::string::npos) to = page.rfind("\r\n\r\r\n\r\n ");
    std::vector<std::string> lines;
    for (std::size_t at = from; at < to;) {
        std::size_t end = page.find("\r\r\n", at);
        lines.push_back(page.substr(at, end - at));
        // Steps over CR CR LF. Blank lines stay in the result as empty strings, so the size of the
        // result is the number of lines on the page.
        at = end + 3;
    }
    return lines;
}

TEST_F(PrintFixture, OnePageOfAHistoryFile) {
    viewed("C12345.HIS",
           HistoryHeaderLines + crlf({" , , ,9.579583,101,107,150,62.3,+78.4,24.0,23.7,3,2.25",
                                      " , , ,10.5,102,110,0,62.3,+20.0,24.0,23.7,3,2.5"}),
           FileKind::History);
    printDownloadFile(ps.console, ps.view, ps.printoutStream, "C12345.HIS");
    // Compared byte for byte, so spacing and line ends count too. 9.579583 hours is 9 h 34 min
    // 46.4988 s and is expected as 46.4: the tenth is cut, not rounded up to 46.5.
    std::string expected = "\r VELTHAR VANTOLIX 6.00d" + blanks(27) + L("HISTORY FILE") +
                           L(" Velthar Heater Systems, service software (c) 2006") + L("") +
                           L(" Total Hours:    80:15:39.6" + blanks(16) + "Owner: NORTHERN FREIGHT         ") +
                           L(" Flame Hours:    41:25:30.0" + blanks(6) + "Heater Serial #: H-778          ") +
                           L(" Total Cycles:    321" + blanks(15) + "VCM Serial #: C12345  ") +
                           L(" Duty Cycle:       52%" + blanks(13) + "Download Date: 12/05/2006") + L("") +
                           L(" TOTAL HOURS       STATE/EVENT         COOLANT        ERROR               INPUT ") +
                           L("                                     TEMPERATURE                         VOLTAGE") +
                           L("HOURS:MN:SEC                         (C)     (F)                                ") +
                           L("") + L("   80:15:39.6      Download           78     172                          24.0") +
                           L("    9:34:46.4      Switched On        78     172                          24.0") + L("") +
                           L("   10:30:00.0      Switched Off       20      68                          24.0");
    // The body is filled up to 42 lines. The summary, the switched-on record, and the switched-off
    // record with its blank line make 4, which leaves 38.
    for (int i = 0; i < 42 - 4; ++i) expected += L("");
    expected += "\r\n     Note: Only two full cycles are recorded each time the heater is turned on\r\r\n";
    expected += "\r\n" + blanks(36) + L("Page 1 of 1") + "\f";
    EXPECT_EQ(printout(), expected);
}

TEST_F(PrintFixture, DetailedPageHeader) {
    viewed("C12345.HIS", HistoryHeaderLines, FileKind::History, true);
    // Calls the header alone, without any rows or footer. The detailed layout adds a line above
    // Total Hours, fed by the end of the summary: 2.071250 becomes 2:04:16.5, and the last two
    // fields become the version 0258 9C.
    printPageHeader(ps.printoutStream, printedFileOf(ps.view));
    std::string expected = "\r VELTHAR VANTOLIX 6.00d" + blanks(27) + L("HISTORY FILE") +
                           L(" Velthar Heater Systems, service software (c) 2006") +
                           L(" Power Hours:     2:04:16.5" + blanks(16) + "Model: RM250/3100-24V FW Ver:0258 9C") +
                           L(" Total Hours:    80:15:39.6" + blanks(16) + "Owner: NORTHERN FREIGHT         ") +
                           L(" Flame Hours:    41:25:30.0" + blanks(6) + "Heater Serial #: H-778          ") +
                           L(" Total Cycles:    321" + blanks(15) + "VCM Serial #: C12345  ") +
                           L(" Duty Cycle:       52%" + blanks(13) + "Download Date: 12/05/2006") + L("") +
                           L(" TOTAL HOURS  STATE       EVENT         E FLAME COOLANT   INPUT    POWER HOURS") +
                           L("                                                 TEMP    VOLTAGE              ") +
                           L("HOURS:MN:SEC                                    (C) (F) (FI) (IN) HOURS:MN:SEC") + L("");
    EXPECT_EQ(printout(), expected);
}

TEST_F(PrintFixture, PagesOfAnErrorFile) {
    viewed("C777.ERR", ErrorHeaderLines + errorRecords(45), FileKind::Error);  // 50 lines: 2 pages
    printDownloadFile(ps.console, ps.view, ps.printoutStream, "C777.ERR");
    std::string bytes = printout();
    std::vector<std::string> pages = pagesOf(bytes);
    ASSERT_EQ(pages.size(), 2u);
    for (int p = 0; p < 2; ++p) {
        // The first 40 bytes are the CR, the 23 characters of the banner text and 16 of the 27
        // blanks that follow it.
        EXPECT_EQ(pages[p].substr(0, 40), "\r VELTHAR VANTOLIX 6.00d" + blanks(27).substr(0, 16));
        EXPECT_NE(pages[p].find(L("ERROR FILE")), std::string::npos);
        // An error file's page ends with a blank line instead of the note.
        std::string footer = "\r\n\r\r\n\r\n" + blanks(36) + L("Page " + std::to_string(p + 1) + " of 2");
        EXPECT_EQ(pages[p].substr(pages[p].size() - footer.size()), footer);
        EXPECT_EQ(pages[p].find("Note:"), std::string::npos);
    }
    std::vector<std::string> first = bodyOf(pages[0]), second = bodyOf(pages[1]);
    // The summary takes one line and 41 records the others, so 45 - 41 = 4 records go on to the
    // second page.
    ASSERT_EQ(first.size(), 42u);
    EXPECT_EQ(first[0], ErrorSummaryRow);
    EXPECT_EQ(first[41], ErrorRecordRow);
    ASSERT_EQ(second.size(), 42u);  // the last four records, then blank lines
    for (int i = 0; i < 4; ++i) EXPECT_EQ(second[static_cast<std::size_t>(i)], ErrorRecordRow);
    for (int i = 4; i < 42; ++i) EXPECT_EQ(second[static_cast<std::size_t>(i)], "");
}

// The 42 units fill page 1 exactly, and the printout still goes on to a second page with headings,
// 42 blank lines and a footer. The total printed on it counts that page too. Start files carry the
// note that error files leave out.
TEST_F(PrintFixture, ExactlyFullLastPageIsFollowedByABlankPage) {
    viewed("C777.STR", ErrorHeaderLines + errorRecords(41), FileKind::Start);  // summary + 41 records = 42 units
    printDownloadFile(ps.console, ps.view, ps.printoutStream, "C777.STR");
    std::vector<std::string> pages = pagesOf(printout());
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(bodyOf(pages[0]).size(), 42u);
    std::vector<std::string> blank = bodyOf(pages[1]);
    EXPECT_EQ(blank, std::vector<std::string>(42, ""));
    EXPECT_NE(pages[1].find(L("START FILE")), std::string::npos);
    EXPECT_NE(pages[1].find("     Note: Only two full cycles"), std::string::npos);
    EXPECT_NE(pages[1].find(L("Page 2 of 2")), std::string::npos);
}

TEST_F(PrintFixture, SwitchedOffRecordsCanMakeAPageOf43LinesAndPassTheTotal) {
    // Summary + 40 records leave one unit; the switched-off record takes two.
    viewed("C777.OLD", ErrorHeaderLines + errorRecords(40) + errorRecords(1, 9) + errorRecords(1), FileKind::OldError);
    printDownloadFile(ps.console, ps.view, ps.printoutStream, "C777.OLD");
    std::vector<std::string> pages = pagesOf(printout());
    ASSERT_EQ(pages.size(), 2u);
    std::vector<std::string> first = bodyOf(pages[0]);
    ASSERT_EQ(first.size(), 43u);
    EXPECT_EQ(first[41], "");
    EXPECT_EQ(first[42], "    1:30:00.0      Switched Off        0      32                          24.0");
    EXPECT_NE(pages[0].find(L("OLD ERROR FILE")), std::string::npos);
    // The last record goes on the second of the two pages that 47 lines estimate.
    EXPECT_EQ(bodyOf(pages[1])[0], ErrorRecordRow);
    EXPECT_NE(pages[1].find(L("Page 2 of 2")), std::string::npos);
}

// The file has 5 + 37 = 42 lines, but the body needs 1 + 37 * 2 = 75. Page 1 takes the summary and
// 21 records, which is 43 lines, and the other 16 records fall on page 2.
TEST_F(PrintFixture, PageNumberCanExceedTheEstimatedTotal) {
    // 42 lines estimate one page, but the blank lines before switched-off records push
    // the last records onto a second one.
    viewed("C777.ERR", ErrorHeaderLines + errorRecords(37, 9), FileKind::Error);
    printDownloadFile(ps.console, ps.view, ps.printoutStream, "C777.ERR");
    std::vector<std::string> pages = pagesOf(printout());
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_NE(pages[0].find(L("Page 1 of 1")), std::string::npos);
    EXPECT_NE(pages[1].find(L("Page 2 of 1")), std::string::npos);
}

TEST_F(PrintFixture, PageLimitOfEachLayout) {
    std::string records;
    // State 005 takes one line per record, so the summary and 600 records would need 15 pages of
    // 42 lines. The printout stops earlier, at 5 or 13 pages, and the total in the footer agrees
    // with that limit.
    for (int i = 0; i < 600; ++i) records += " , , ,1.5,005,107,150,62.3,+78.4,24.0,23.7,3,2.25\r\n";
    for (bool detailed : {false, true}) {
        SCOPED_TRACE(detailed ? "detailed" : "history");
        // Starts PRINTOUT.TXT afresh for this layout; otherwise the pages of the history run would
        // be counted with the detailed ones.
        ASSERT_TRUE(openStreamWriter(ps.printoutStream, "PRINTOUT.TXT"));
        viewed("C12345.HIS", HistoryHeaderLines + records, FileKind::History, detailed);  // the viewer holds 524 lines
        printDownloadFile(ps.console, ps.view, ps.printoutStream, "C12345.HIS");
        std::vector<std::string> pages = pagesOf(printout());
        int limit = detailed ? 13 : 5;
        ASSERT_EQ(pages.size(), static_cast<std::size_t>(limit));
        std::string last = "Page " + std::to_string(limit) + " of " + std::to_string(limit);
        EXPECT_NE(pages.back().find(L(last)), std::string::npos);
        EXPECT_EQ(bodyOf(pages.back()).size(), 42u);
    }
}

TEST_F(PrintFixture, OnlyYesPrints) {
    viewed("C777.ERR", ErrorHeaderLines, FileKind::Error);
    // Five keys for the five questions below, one answer to each. Enter is among them, so
    // accepting the question without typing Y does not print.
    for (KeyEvent key : {charKey('n'), charKey('\r'), charKey('\x1b'), charKey('q'), namedKey(NamedKey::Down)})
        pressKey(rig->terminal, key);
    for (int i = 0; i < 5; ++i) askPrintFile(ps.console, ps.view, ps.printoutStream);
    // Without the flush an empty file would prove little, since unwanted output could still be
    // waiting in the buffer.
    flushWriter(ps.printoutStream);
    EXPECT_EQ(readFileBytes("PRINTOUT.TXT"), "");
    // The Down key's second code went with it, so the next answer is the Y typed next.
    typeText(rig->terminal, "y");
    askPrintFile(ps.console, ps.view, ps.printoutStream);
    EXPECT_NE(printout().find(L(ErrorSummaryRow)), std::string::npos);
}

TEST_F(PrintFixture, QuestionLeavesTheHeaderBlockAndClearsTheRowsBelowIt) {
    // Loads the file by hand instead of through viewed(), which frees the lines that scrollFile()
    // needs to draw the list.
    writeFileBytes("C777.ERR", ErrorHeaderLines + errorRecords(3));
    TextReader r;
    ASSERT_TRUE(openTextReader(r, "C777.ERR"));
    loadFileLines(ps.view.lineTable, r);
    closeTextReader(r);
    ps.view.fileKind = FileKind::Error;
    ps.view.currentFileName = "C777.ERR";
    // The Esc has to be queued before scrollFile() runs, because that call reads keys until one
    // ends the list.
    typeText(rig->terminal, "\x1b");
    showFileHeader(ps.console, ps.view);
    scrollFile(ps.console, ps.view, ps.printoutStream, ps.view.lineTable.lineCount);
    std::vector<std::string> header;
    for (int row = 1; row <= 9; ++row) header.push_back(screenRow(ps.console, row));
    typeText(rig->terminal, "y");
    askPrintFile(ps.console, ps.view, ps.printoutStream);
    for (int row = 1; row <= 9; ++row)
        EXPECT_EQ(screenRow(ps.console, row), header[static_cast<std::size_t>(row - 1)]) << row;
    for (int row = 10; row <= 24; ++row) EXPECT_EQ(screenRow(ps.console, row), blanks(80)) << row;
    // The status line says where the printout went.
    const std::string told = "Printed to PRINTOUT.TXT in " + currentFolder();
    // The message starts in column 2 and is cut to 78 characters, as the path of the temporary
    // folder may be long. A shorter message is padded with blanks, so remains of an earlier status
    // text would be noticed as well.
    EXPECT_EQ(screenRow(ps.console, 25).substr(0, 79), (" " + told.substr(0, 78) + blanks(78)).substr(0, 79));
    EXPECT_EQ(cellAttr(ps.console, 2, 25), Yellow | LightGrey << 4);
    EXPECT_NE(printout().find(L(ErrorRecordRow)), std::string::npos);
}

// The file is stored in lower case and asked for in upper case, which a case-sensitive file system
// would not match by itself.
TEST_F(PrintFixture, FileIsFoundAgainWhateverTheCaseOfItsName) {
    viewed("c777.err", ErrorHeaderLines, FileKind::Error);
    printDownloadFile(ps.console, ps.view, ps.printoutStream, "C777.ERR");
    EXPECT_NE(printout().find(L(ErrorSummaryRow)), std::string::npos);
}

TEST_F(PrintFixture, FileThatCannotBeOpenedAgainWritesNothing) {
    viewed("C777.ERR", ErrorHeaderLines, FileKind::Error);
    // The header values are still in ps.view, but the file is gone. Not even a page header may be
    // written, and the user gets a message and one bell.
    std::remove("C777.ERR");
    printDownloadFile(ps.console, ps.view, ps.printoutStream, "C777.ERR");
    EXPECT_EQ(printout(), "");
    EXPECT_EQ(screenRow(ps.console, 25).substr(0, 36), " Cannot open C777.ERR for printing  ");
    EXPECT_EQ(rig->terminal.bells, 1);
}

TEST_F(PrintFixture, NoPrintoutFileWritesNothing) {
    viewed("C777.ERR", ErrorHeaderLines, FileKind::Error);
    commitWriter(ps.printoutStream);
    // With the printout file itself gone, printing must not create a new one, and unlike the case
    // above it stays silent.
    std::remove("PRINTOUT.TXT");
    printDownloadFile(ps.console, ps.view, ps.printoutStream, "C777.ERR");
    EXPECT_FALSE(fileExistsIgnoringCase(".", "PRINTOUT.TXT"));
    EXPECT_EQ(rig->terminal.bells, 0);
}

}  // namespace

namespace {

TEST_F(PrintFixture, APrintoutIsOnDiskAsSoonAsItIsMade) {
    viewed("C777.ERR", ErrorHeaderLines + errorRecords(3), FileKind::Error);
    printDownloadFile(ps.console, ps.view, ps.printoutStream, "C777.ERR");
    // Read before printout() is called, because that helper commits the stream and would hide
    // output that had not yet reached the file.
    const std::string onDisk = readFileBytes("PRINTOUT.TXT");  // the stream is still open
    EXPECT_EQ(onDisk, printout());
    EXPECT_EQ(onDisk.back(), '\f');
}

TEST_F(PrintFixture, AFailedPrintoutWriteIsToldAndStaysOnTheStatusLine) {
    viewed("C777.ERR", ErrorHeaderLines + errorRecords(3), FileKind::Error);
    typeText(rig->terminal, "y");
    {
        // A page is far longer than 100 bytes, so the write fails partway. The block ends the
        // limit right after the question. The failure text has to be what remains on the status
        // line, not the usual "Printed to" message.
        FileSizeLimit limit(100);
        askPrintFile(ps.console, ps.view, ps.printoutStream);
    }
    EXPECT_EQ(screenRow(ps.console, 25).substr(0, 53), " PRINTOUT.TXT could not be written: is the disk full?");
    EXPECT_EQ(rig->terminal.bells, 1);
}

}  // namespace
