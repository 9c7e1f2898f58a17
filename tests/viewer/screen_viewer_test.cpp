// The header screen, the list rows, their colours and the scroll keys, in memory.
#include <gtest/gtest.h>

#include <functional>

#include "console/key_input.h"
#include "frame/screen_frame.h"
#include "tests/support/test_support.h"
#include "viewer/screen_viewer.h"

namespace {

const std::string V = "\xB3";  // the box's side

// An 80-column row: box sides in columns 1 and 80, texts placed at their columns.
std::string boxRow(std::initializer_list<std::pair<int, std::string>> texts) {
    // Columns count from 1, as on the screen, while the string counts from 0. A text that runs
    // past column 80 makes the row longer than 80 characters, so the comparison with a screen row
    // fails.
    std::string row(80, ' ');
    row[0] = row[79] = '\xB3';
    for (const auto& [column, text] : texts) row.replace(static_cast<std::size_t>(column - 1), text.size(), text);
    return row;
}

std::string plainRow(std::initializer_list<std::pair<int, std::string>> texts) {
    std::string row(80, ' ');
    for (const auto& [column, text] : texts) row.replace(static_cast<std::size_t>(column - 1), text.size(), text);
    return row;
}

std::string crlf(std::initializer_list<std::string> lines) {
    std::string bytes;
    for (const std::string& l : lines) bytes += l + "\r\n";
    return bytes;
}

const std::string HistorySummary = "123456,321,41.425,80.261,000,000,000,61.0,+78.4,24.0,24.0,0,2.071250,03,0258,9C";

// A history file whose record n (line n) has n hours, so a row tells which line it shows.
std::string numberedHistoryFile(int lineCount) {
    std::string bytes = crlf({"OWNER", "01/02/2006", "H1", "C12345",
                              "1,1,1.000000,5.000000,000,000,000,61.0,+78.4,24.0,24.0,0,1.000000,03,0258,9C"});
    for (int n = 6; n <= lineCount; ++n)
        bytes += " , , ," + std::to_string(n) + ".000000,005,107,150,62.3,+20.0,24.0,23.7,3,1.000000\r\n";
    return bytes;
}

std::string hoursColumn(int line) {
    std::string text = std::to_string(line) + ":00:00.0";
    return std::string(13 - text.size(), ' ') + text;
}

// The folder is declared before the rig so that it exists first and is removed last.
struct ViewerFixture : ::testing::Test {
    TempFolder folder;
    std::unique_ptr<TestRig> rig = makeTestRig();
    ProgramState& ps = rig->ps();

    // The lines stay loaded afterwards, because the header screen and the list both read them. The
    // detailed flag is not reset here, so it carries over from one view to the next within a test.
    void load(const std::string& bytes, FileKind kind) {
        writeFileBytes("VIEW.TXT", bytes);
        TextReader r;
        ASSERT_TRUE(openTextReader(r, "VIEW.TXT"));
        loadFileLines(ps.view.lineTable, r);
        closeTextReader(r);
        ps.view.fileKind = kind;
    }
    // This just queues the key. Nothing happens on the screen until view() runs the list, so
    // presses have to come before the call to view().
    void press(NamedKey key) { pressKey(rig->terminal, namedKey(key)); }
    // The header screen, then the list with the scripted keys and a final Esc.
    void view() {
        // Queued behind the keys a test has pressed, so the list handles those first and then
        // ends. The header is drawn before the list, which fills the rows below it.
        pressKey(rig->terminal, charKey('\x1b'));
        showFileHeader(ps.console, ps.view);
        scrollFile(ps.console, ps.view, ps.printoutStream, ps.view.lineTable.lineCount);
    }
    // The line shown on list row 1, read back from its hours column (-1 when no match).
    void expectListFrom(int firstLine) {
        // Compares columns 1 to 13, which hold the hours in both the history and the detailed
        // layout. It stops after the last line of the file, so rows below a short file are not
        // checked here.
        for (int r = 0; r < ListRows; ++r) {
            int line = firstLine + r;
            if (line > ps.view.lineTable.lineCount) break;
            EXPECT_EQ(screenRow(ps.console, 13 + r).substr(0, 13), hoursColumn(line)) << "list row " << r + 1;
        }
    }
};

TEST_F(ViewerFixture, HeaderScreenOfHistoryFile) {
    load(crlf({"NORTHERN FREIGHT", "12/05/2006", "H-778", "C12345", HistorySummary}), FileKind::History);
    view();
    Console& c = ps.console;
    EXPECT_EQ(screenRow(c, 1), "\xD5" + std::string(78, '\xCD') + "\xB8");
    EXPECT_EQ(screenRow(c, 2), boxRow({{2, "VELTHAR VANTOLIX 6.00d"}, {51, "HISTORY FILE  "}}));
    EXPECT_EQ(screenRow(c, 4), boxRow({}));
    // The fraction .261 of an hour is 15.66 minutes, and .66 of a minute is 39.6 seconds. The
    // owner is padded with blanks to the width of its field, so a shorter name leaves nothing of a
    // longer one behind.
    EXPECT_EQ(screenRow(c, 5), boxRow({{2, "Total Hours:    80:15:39.6"}, {44, "Owner: NORTHERN FREIGHT         "}}));
    EXPECT_EQ(screenRow(c, 6),
              boxRow({{2, "Flame Hours:    41:25:30.0   "}, {34, "Heater Serial #: H-778          "}}));
    EXPECT_EQ(screenRow(c, 7), boxRow({{2, "Total Cycles:    321   "}, {37, "VCM Serial #: C12345  "}}));
    EXPECT_EQ(screenRow(c, 8), boxRow({{2, "Duty Cycle:       52%     "}, {36, "Download Date: 12/05/2006       "}}));
    EXPECT_EQ(screenRow(c, 9), "\xD4" + std::string(78, '\xCD') + "\xBE");
    EXPECT_EQ(screenRow(c, 10), " TOTAL HOURS       STATE/EVENT         COOLANT        ERROR               INPUT ");
    EXPECT_EQ(screenRow(c, 11), "                                     TEMPERATURE                         VOLTAGE");
    EXPECT_EQ(screenRow(c, 12), "HOURS:MN:SEC                         (C)     (F)                                ");
    // Row 3 is the banner's own maker row.
    auto banner = makeTestRig();
    // Drawn on a second rig to have a row to compare with, so this test need not repeat the
    // banner's text.
    drawBanner(banner->console(), true);
    EXPECT_EQ(screenRow(c, 3), screenRow(banner->console(), 3));
    // The text colour is in the low four bits and the background is shifted above them. Column 40
    // stands for its row, across the box and the three heading rows.
    for (int row = 1; row <= 12; ++row) EXPECT_EQ(cellAttr(c, 40, row), Blue | LightGrey << 4) << row;
    // The summary line is the first row: code 0, state 0, in cyan.
    EXPECT_EQ(screenRow(c, 13),
              plainRow({{1, "   80:15:39.6      Download           78     172                          24.0"}}));
    EXPECT_EQ(cellAttr(c, 1, 13), Cyan);
    // The file ends with its summary, so the list has one row and the next one is blank.
    EXPECT_EQ(screenRow(c, 14), std::string(80, ' '));
    EXPECT_EQ(screenRow(c, 25), plainRow({{2, "[Esc] >Exit    [ALT-S] >Summary"}}));
    EXPECT_EQ(whereX(c), 76);  // parked: no key moved the list
    EXPECT_EQ(whereY(c), 11);
}

TEST_F(ViewerFixture, HeaderScreenOfErrorFile) {
    // The module serial is longer than its field: "C12345 EXTRA" is shown as "C12345 E", its first
    // 8 characters. The empty third line gives a blank heater serial.
    load(crlf({"SMITH TRUCKING", "05/11/2006", "", "C12345 EXTRA", "3,1234,41.425,80.261,1,1,150,-22.2,31.8,24.0",
               " , , ,2.589,3,1,87,-22.2,-0.2,24.0"}),
         FileKind::Error);
    view();
    Console& c = ps.console;
    EXPECT_EQ(screenRow(c, 2), boxRow({{2, "VELTHAR VANTOLIX 6.00d"}, {51, "ERROR FILE    "}}));
    EXPECT_EQ(screenRow(c, 4), boxRow({}));
    EXPECT_EQ(screenRow(c, 5), boxRow({{2, "Total Hours:    80:15:39.6"}, {44, "Owner: SMITH TRUCKING           "}}));
    EXPECT_EQ(screenRow(c, 6),
              boxRow({{2, "Flame Hours:    41:25:30.0   "}, {34, "Heater Serial #:                "}}));
    EXPECT_EQ(screenRow(c, 7), boxRow({{2, "Total Cycles:   1234   "}, {37, "VCM Serial #: C12345 E"}}));
    EXPECT_EQ(screenRow(c, 8), boxRow({{2, "Duty Cycle:       52%     "}, {36, "Download Date: 05/11/2006       "}}));
    EXPECT_EQ(screenRow(c, 10), " TOTAL HOURS       STATE/EVENT         COOLANT        ERROR               INPUT ");
    // 31.8 degrees C is shown as 32, and the Fahrenheit value is worked out from that rounded
    // number: 89.6, shown as 90. In the record below, 2.589 hours is 2 h 35.34 min, so 2:35:20.4.
    EXPECT_EQ(screenRow(c, 13),
              plainRow({{1, "   80:15:39.6      Standby            32      90     Start (1)            24.0"}}));
    EXPECT_EQ(cellAttr(c, 1, 13), White);
    EXPECT_EQ(screenRow(c, 14),
              plainRow({{1, "    2:35:20.4      Standby             0      32     Coolant Flow (3)     24.0"}}));
}

TEST_F(ViewerFixture, DetailedLayoutKeySwitchesHistoryFiles) {
    load(numberedHistoryFile(45), FileKind::History);
    press(NamedKey::PageDown);
    pressKey(rig->terminal, altKey('k'));
    view();
    Console& c = ps.console;
    EXPECT_TRUE(ps.view.detailed);
    EXPECT_EQ(screenRow(c, 4),
              boxRow({{2, "Power Hours:     1:00:00.0"}, {44, "Model: RM250/3100-24V FW Ver:0258 9C"}}));
    EXPECT_EQ(screenRow(c, 10), " TOTAL HOURS  STATE       EVENT         E FLAME COOLANT   INPUT    POWER HOURS  ");
    EXPECT_EQ(screenRow(c, 11), "                                                 TEMP    VOLTAGE                ");
    EXPECT_EQ(screenRow(c, 12), "HOURS:MN:SEC                                    (C) (F) (FI) (IN) HOURS:MN:SEC  ");
    // Same position as before the switch, rows in the detailed layout.
    EXPECT_EQ(screenRow(c, 13),
              plainRow({{1, "   17:00:00.0 Run                       5 G150   20  68 24.0 23.7     1:00:00.0"}}));
    expectListFrom(17);
    EXPECT_EQ(screenRow(c, 25), plainRow({{2, StatusDefaultHelp}}));  // the banner's text after redrawing

    // A second press goes back to the history layout.
    rig->terminal.script.clear();
    pressKey(rig->terminal, altKey('k'));
    view();
    EXPECT_FALSE(ps.view.detailed);
    EXPECT_EQ(screenRow(c, 4), boxRow({}));
    EXPECT_EQ(screenRow(c, 13),
              plainRow({{1, "    5:00:00.0      Download           78     172                          24.0"}}));
}

TEST_F(ViewerFixture, DetailedLayoutKeyDoesNothingOnErrorFiles) {
    std::string bytes = crlf({"O", "D", "H", "C1", "3,1234,41.425,80.261,1,1,150,-22.2,31.8,24.0"});
    load(bytes, FileKind::Error);
    view();
    std::vector<std::string> before;
    // Keeps the status row too: a redraw would replace its text with the default help, even if the
    // rest of the screen came out the same.
    for (int row = 1; row <= 25; ++row) before.push_back(screenRow(ps.console, row));
    pressKey(rig->terminal, altKey('k'));
    view();
    EXPECT_FALSE(ps.view.detailed);
    for (int row = 1; row <= 25; ++row)
        EXPECT_EQ(screenRow(ps.console, row), before[static_cast<std::size_t>(row - 1)]) << row;
}

TEST_F(ViewerFixture, ScrollKeysAtFirstMiddleAndLastPage) {
    load(numberedHistoryFile(45), FileKind::History);  // lines 5 to 45: the last page starts at line 34
    using K = NamedKey;
    struct Case {
        std::vector<K> keys;
        int firstLine;
    };
    // With 12 rows on the screen, the top line stays between 5 and 45 - 12 + 1 = 34. Three
    // PageDowns would go 17, 29, 41 and stop at 34; three Downs and a PageUp would go from 8 to -4
    // and stop at 5.
    const Case cases[] = {
        {{}, 5},
        {{K::Up}, 5},
        {{K::PageUp}, 5},
        {{K::Down}, 6},
        {{K::PageDown}, 17},
        {{K::Home}, 5},
        {{K::End}, 34},
        {{K::PageDown, K::Down}, 18},
        {{K::PageDown, K::Up}, 16},
        {{K::PageDown, K::PageUp}, 5},
        {{K::Down, K::Down, K::Down, K::PageUp}, 5},
        {{K::PageDown, K::PageDown}, 29},
        {{K::PageDown, K::PageDown, K::PageDown}, 34},  // less than a page before the end
        {{K::PageDown, K::Home}, 5},
        {{K::PageDown, K::End}, 34},
        {{K::End, K::Down}, 34},
        {{K::End, K::PageDown}, 34},
        {{K::End, K::Up}, 33},
        {{K::End, K::PageUp}, 22},
        {{K::End, K::Home}, 5},
    };
    for (const Case& c : cases) {
        rig->terminal.script.clear();
        for (K key : c.keys) press(key);
        pressKey(rig->terminal, charKey('x'));  // ordinary keys are ignored
        view();
        SCOPED_TRACE(testing::Message() << "keys: " << c.keys.size() << " expect " << c.firstLine);
        expectListFrom(c.firstLine);
    }
}

TEST_F(ViewerFixture, UpAfterDownShowsTheRowsShownBefore) {
    load(numberedHistoryFile(45), FileKind::History);
    view();
    std::vector<std::string> before;
    // Whole rows are kept, not just the hours, so wrong text in any column after moving down and
    // up again is found.
    for (int row = 13; row <= 24; ++row) before.push_back(screenRow(ps.console, row));
    press(NamedKey::Down);
    press(NamedKey::Up);
    view();
    for (int row = 13; row <= 24; ++row)
        EXPECT_EQ(screenRow(ps.console, row), before[static_cast<std::size_t>(row - 13)]);
}

TEST_F(ViewerFixture, ShortFilesStayOnTheFirstPage) {
    for (int lineCount : {5, 12}) {
        load(numberedHistoryFile(lineCount), FileKind::History);
        for (NamedKey key :
             {NamedKey::Down, NamedKey::PageDown, NamedKey::End, NamedKey::Up, NamedKey::PageUp, NamedKey::Home})
            press(key);
        view();
        expectListFrom(5);
        // A file of n lines shows n - 4 rows from screen row 13 on, so this is the row right below
        // them: row 14 for 5 lines, row 21 for 12.
        EXPECT_EQ(screenRow(ps.console, 13 + lineCount - 4), std::string(80, ' ')) << lineCount;
    }
}

TEST_F(ViewerFixture, RowColoursFollowTheSwitchClass) {
    struct Case {
        FileKind kind;
        const char* record;
        int colour;
    };
    // History records are coloured by their fifth field and start records by their sixth. The
    // codes differ, 101 against 8 for green and 102 against 9 for red, while 0 is cyan in both and
    // the other codes tried here are white.
    const Case cases[] = {
        {FileKind::History, " , , ,1.0,000,000,150,62.3,+78.4,24.0,23.7,3,1.0", Cyan},
        {FileKind::History, " , , ,1.0,101,107,150,62.3,+78.4,24.0,23.7,3,1.0", Green},
        {FileKind::History, " , , ,1.0,102,107,150,62.3,+78.4,24.0,23.7,3,1.0", Red},
        {FileKind::History, " , , ,1.0,005,107,150,62.3,+78.4,24.0,23.7,3,1.0", White},
        {FileKind::Start, " , , ,1.0,0,0,87,-22.2,-0.2,24.0", Cyan},
        {FileKind::Start, " , , ,1.0,0,8,87,-22.2,-0.2,24.0", Green},
        {FileKind::Start, " , , ,1.0,0,9,87,-22.2,-0.2,24.0", Red},
        {FileKind::Start, " , , ,1.0,3,5,87,-22.2,-0.2,24.0", White},
    };
    for (const Case& c : cases) {
        load(crlf({"O", "D", "H", "C1", "1,1,1.0,2.0,1,1,150,-22.2,31.8,24.0", c.record}), c.kind);
        view();
        EXPECT_EQ(cellAttr(ps.console, 1, 14), c.colour) << c.record;
        EXPECT_EQ(cellAttr(ps.console, 78, 14), c.colour) << c.record;
        EXPECT_EQ(cellAttr(ps.console, 79, 14), White) << c.record;  // beyond the 78 columns of the row
    }
}

TEST_F(ViewerFixture, FileTextCannotMoveTheCursorOrWrap) {
    std::string wide(60, '9');  // the line still fits one entry
    // The backspace and the CR stand inside the owner's line without an LF after them, so they are
    // part of its text and do not end the line.
    load(crlf({"AB\bC\rD", "D", "H", "C1", "1,1,1.0,2.0,1,1,150,-22.2,31.8," + wide}), FileKind::Error);
    view();
    // Control bytes show as their glyphs in their own cells.
    EXPECT_EQ(screenRow(ps.console, 5).substr(43, 16), "Owner: AB\bC\rD   ");
    // The over-wide voltage is cut at column 80, the list's last: nothing wraps onto the
    // next row.
    EXPECT_EQ(screenRow(ps.console, 13).substr(74), "999999");
    EXPECT_EQ(screenRow(ps.console, 14), std::string(80, ' '));
}

TEST(LoadFileLines, EntriesAndTheLimitOfTheTable) {
    TempFolder folder;
    // Returns what loadFileLines() reports: true when the whole file went into the table, false
    // when lines were left out.
    auto load = [](const std::string& bytes, LineTable& table) {
        writeFileBytes("LINES.TXT", bytes);
        TextReader r;
        openTextReader(r, "LINES.TXT");
        bool whole = loadFileLines(table, r);
        closeTextReader(r);
        return whole;
    };
    LineTable t;
    EXPECT_TRUE(load("ONE\r\n" + std::string(250, 'x') + "\r\nLAST", t));
    // The entries are "ONE", pieces of 119, 119 and 12 characters, and "LAST".
    ASSERT_EQ(t.lineCount, 5);  // 250 characters take three entries of at most 119
    // Entries count from 1. CR LF is stored as a single LF, and that LF marks the end of a line:
    // the two full pieces of the long line have none, and neither has the last line, which the
    // file does not end.
    EXPECT_EQ(t.lines[1], "ONE\n");
    EXPECT_EQ(t.lines[2], std::string(119, 'x'));
    EXPECT_EQ(t.lines[3], std::string(119, 'x'));
    EXPECT_EQ(t.lines[4], std::string(12, 'x') + "\n");
    EXPECT_EQ(t.lines[5], "LAST");

    std::string lines;
    for (int i = 0; i < LineTableCapacity; ++i) lines += "L\r\n";
    // A file of exactly the capacity still counts as whole. The count also shows that loading
    // replaces the five earlier entries instead of adding to them.
    EXPECT_TRUE(load(lines, t));
    EXPECT_EQ(t.lineCount, LineTableCapacity);
    // One line too many is reported by the result alone; the lines that fit stay loaded and the
    // count stays at the capacity.
    EXPECT_FALSE(load(lines + "MORE\r\n", t));
    EXPECT_EQ(t.lineCount, LineTableCapacity);

    freeFileLines(t);
    EXPECT_TRUE(t.lines.empty());
    EXPECT_EQ(t.lineCount, LineTableCapacity);  // kept for the printout's page total
}

}  // namespace
