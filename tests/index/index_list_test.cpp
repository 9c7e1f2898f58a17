// The index list (paging, scrolling, the highlight, an empty index, a selection) and the
// change of index folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/view_flow.h"
#include "config/download_folder.h"
#include "index/index_list.h"
#include "platform/folder_ops.h"
#include "frame/screen_frame.h"
#include "tests/support/test_support.h"

namespace {

// Keys are queued in a memory terminal first, then the index list or the folder change runs on
// them, and the tests read back the console cells, the index and the settings. Each queue
// therefore has to hold the key that ends the call, and readsPastEnd tells whether the code asked
// for more keys than were queued. Record numbers travel through the module serial: record() writes
// them and shownRecord() reads them off the screen. The paging tests need only a table in memory,
// while viewing a selected file and changing the folder work on real files in temporary folders.
constexpr int HighlightAttr = White | Blue << 4;
// An attribute holds the text colour in its low four bits and the background above them; << binds
// tighter than |, so only the background is shifted.
constexpr int PlainAttr = White | Black << 4;

// The serial is padded to five digits, so record 7 becomes C00007 and the number can be recovered
// from the fixed column on the screen.
IndexRecord record(int n, const char* kind = "HIS") {
    IndexRecord r;
    char text[48];
    std::snprintf(text, sizeof text, "OWNER %d", n);
    r.owner = text;
    std::snprintf(text, sizeof text, "C%05d", n);
    r.moduleSerial = text;
    std::snprintf(text, sizeof text, "H%d", n);
    r.heaterSerial = text;
    r.downloadDate = "03/07/2008";
    r.kind = kind;
    return r;
}

// Records are numbered from 1, so record n sits at table[n - 1]. The table and the count are set
// together here; one test later makes them disagree on purpose.
void fillIndex(ProgramState& ps, int count) {
    ps.index.table.clear();
    for (int n = 1; n <= count; ++n) ps.index.table.push_back(record(n));
    ps.index.count = count;
    ps.settings.indexName = "FLEET";
}

// The record number a list row shows (0 when the row is blank): the digits of its
// module serial, columns 38-45.
int shownRecord(const Console& c, int listRow) {
    // List row 1 is screen row 6, and column 38 is offset 37. A row showing "C00020  " gives 20:
    // the C is skipped, the leading zeros do not matter and the conversion stops at the blanks.
    std::string serial = screenRow(c, 5 + listRow).substr(37, 8);
    if (serial[0] != 'C') return 0;
    return std::atoi(serial.c_str() + 1);
}

// The rows are collected rather than stopping at the first, so a highlight left behind on an old
// row makes the comparison fail just as a missing one does. Column 2 stands for the whole row.
std::vector<int> highlightedRows(const Console& c) {
    std::vector<int> rows;
    for (int r = 1; r <= IndexListRows; ++r)
        if (cellAttr(c, 2, 5 + r) == HighlightAttr) rows.push_back(r);
    return rows;
}

// The keys are only queued; nothing reacts to them until the code under test starts reading.
void pressAll(MemoryTerminal& t, NamedKey k, int times) {
    for (int i = 0; i < times; ++i) pressKey(t, namedKey(k));
}

struct PageCase {
    const char* name;
    int count;
    std::vector<std::pair<NamedKey, int>> keys;  // key and how many times
    int top;                                     // the record on list row 1
    int highlightRow;
    int highlighted;  // the record on the highlighted row
};

TEST(IndexList, PagingAndScrolling) {
    using K = NamedKey;
    // A page has 19 rows, so with 50 records the last page starts at 50 - 19 + 1 = 32. PgDn goes
    // from 1 to 20, and the next step, 39, is held at 32. PgUp counts from the highlighted record,
    // not from the top of the page: with record 20 on top and 22 highlighted, 22 - 19 = 3 becomes
    // the top. Down moves the highlight first and scrolls only from row 19, so 19 presses show
    // record 20 with 2 on top.
    const PageCase cases[] = {
        {"5: End", 5, {{K::End, 1}}, 1, 5, 5},
        {"5: PgDn does nothing", 5, {{K::PageDown, 1}}, 1, 1, 1},
        {"5: Down past the end", 5, {{K::Down, 9}}, 1, 5, 5},
        {"5: Up at the start", 5, {{K::Up, 2}}, 1, 1, 1},
        {"50: Down 19 times scrolls by one", 50, {{K::Down, 19}}, 2, 19, 20},
        {"50: Down 18 times stays on the page", 50, {{K::Down, 18}}, 1, 19, 19},
        {"50: PgDn", 50, {{K::PageDown, 1}}, 20, 1, 20},
        {"50: two PgDn", 50, {{K::PageDown, 2}}, 32, 1, 32},
        {"50: three PgDn", 50, {{K::PageDown, 3}}, 32, 1, 32},
        {"50: End", 50, {{K::End, 1}}, 32, 19, 50},
        {"50: End then Home", 50, {{K::End, 1}, {K::Home, 1}}, 1, 1, 1},
        {"50: Up on row 1 scrolls by one", 50, {{K::PageDown, 1}, {K::Up, 1}}, 19, 1, 19},
        {"50: Up inside the page", 50, {{K::PageDown, 1}, {K::Down, 3}, {K::Up, 1}}, 20, 3, 22},
        {"50: PgUp after two PgDn", 50, {{K::PageDown, 2}, {K::PageUp, 1}}, 13, 1, 13},
        {"50: PgUp to the start", 50, {{K::PageDown, 1}, {K::Down, 2}, {K::PageUp, 1}}, 3, 1, 3},
        {"50: End then Up to row 18", 50, {{K::End, 1}, {K::Up, 1}}, 32, 18, 49},
        {"50: Down at the last record", 50, {{K::End, 1}, {K::Down, 2}}, 32, 19, 50},
    };
    for (const PageCase& k : cases) {
        // A fresh rig for each case keeps the remembered highlight row of one case out of the
        // next.
        auto rig = makeTestRig();
        ProgramState& ps = rig->ps();
        fillIndex(ps, k.count);
        for (const auto& [key, times] : k.keys) pressAll(rig->terminal, key, times);
        pressKey(rig->terminal, namedKey(NamedKey::Esc));
        browseIndex(ps.console, ps.index, ps.settings);
        // A short index leaves rows free: 5 records from top 1 fill 5 rows, and the remaining rows
        // must read as blank (0). With 50 records and top 32 the page is exactly full.
        const int rowsShown = std::min(IndexListRows, k.count - k.top + 1);
        for (int r = 1; r <= IndexListRows; ++r)
            EXPECT_EQ(shownRecord(ps.console, r), r <= rowsShown ? k.top + r - 1 : 0) << k.name << " row " << r;
        EXPECT_EQ(highlightedRows(ps.console), std::vector<int>{k.highlightRow}) << k.name;
        EXPECT_EQ(shownRecord(ps.console, k.highlightRow), k.highlighted) << k.name;
        EXPECT_EQ(ps.index.highlightRow, k.highlightRow) << k.name;
        EXPECT_FALSE(ps.abortRequested) << k.name;
        EXPECT_TRUE(ps.view.lastFileName.empty()) << k.name;
        EXPECT_EQ(rig->terminal.readsPastEnd, 0) << k.name;
    }
}

TEST(IndexList, HomeFromRowTwoOfALaterPageShowsRecordTwoPlainly) {
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    fillIndex(ps, 50);
    pressKey(rig->terminal, namedKey(NamedKey::PageDown));
    pressKey(rig->terminal, namedKey(NamedKey::Down));
    pressKey(rig->terminal, namedKey(NamedKey::Home));
    pressKey(rig->terminal, namedKey(NamedKey::Esc));
    browseIndex(ps.console, ps.index, ps.settings);
    // PgDn and Down put the highlight on row 2 with record 21. After Home that row must hold
    // record 2 in plain colours, so both the text and the colour of the old highlight have to be
    // redrawn, and not only row 1.
    EXPECT_EQ(shownRecord(ps.console, 2), 2);
    EXPECT_EQ(cellAttr(ps.console, 2, 7), PlainAttr);
    EXPECT_EQ(highlightedRows(ps.console), std::vector<int>{1});
}

TEST(IndexList, RememberedHighlightRowLastsFromOneOpeningToTheNext) {
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    fillIndex(ps, 50);
    EXPECT_EQ(ps.index.highlightRow, 1);
    pressAll(rig->terminal, NamedKey::Down, 1);
    pressKey(rig->terminal, namedKey(NamedKey::Esc));
    browseIndex(ps.console, ps.index, ps.settings);
    // Leaving with Esc stores the row in the index, where it outlives the call. The next opening
    // uses it only to restore that row's colours and ends with 1 stored again.
    EXPECT_EQ(ps.index.highlightRow, 2);
    // The next opening starts on row 1; row 2, a neighbour, is put back in plain colours.
    pressKey(rig->terminal, namedKey(NamedKey::Esc));
    browseIndex(ps.console, ps.index, ps.settings);
    EXPECT_EQ(highlightedRows(ps.console), std::vector<int>{1});
    EXPECT_EQ(shownRecord(ps.console, 1), 1);
    EXPECT_EQ(shownRecord(ps.console, 2), 2);
    EXPECT_EQ(ps.index.highlightRow, 1);
}

TEST(IndexList, HeaderRowsAndColours) {
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    fillIndex(ps, 3);
    // These values are as long as their columns or longer: the owner's 39 characters are cut to 35
    // and the date's 12 to 10, while the 8 of the module serial and the 15 of the heater serial
    // just fit. A cut that failed would push the later columns to the right.
    ps.index.table[0].owner = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789XYZ";
    ps.index.table[0].moduleSerial = "C1234567";
    ps.index.table[0].heaterSerial = "HEATER-0123456X";
    ps.index.table[0].downloadDate = "2008-03-07AB";
    // The banner has to be there first, since the title is written into its second row and the
    // border character \xB3 at column 80 must still stand after it.
    drawBanner(ps.console, false);
    pressKey(rig->terminal, namedKey(NamedKey::Esc));
    browseIndex(ps.console, ps.index, ps.settings);
    EXPECT_EQ(screenRow(ps.console, 2).substr(49, 31), "FLEET INDEX                   \xB3");
    EXPECT_EQ(screenRow(ps.console, 5),
              " OWNER                             VCM SERIAL #  HEATER SERIAL #  DOWNLOAD DATE ");
    EXPECT_EQ(screenRow(ps.console, 6),
              " ABCDEFGHIJKLMNOPQRSTUVWXYZ012345678 C1234567    HEATER-0123456X   2008-03-07   ");
    EXPECT_EQ(screenRow(ps.console, 7),
              " OWNER 2                             C00002      H2                03/07/2008   ");
    // Row 9 is list row 4, the first one past the three records.
    EXPECT_EQ(screenRow(ps.console, 9), std::string(80, ' '));
    EXPECT_EQ(screenRow(ps.console, 25).substr(0, 31), " [Esc] >Exit    [Enter] >Select");
    EXPECT_EQ(cellAttr(ps.console, 50, 2), Blue | LightGrey << 4);
    EXPECT_EQ(cellAttr(ps.console, 1, 5), Blue | LightGrey << 4);
    EXPECT_EQ(cellAttr(ps.console, 80, 5), Blue | LightGrey << 4);
    EXPECT_EQ(cellAttr(ps.console, 1, 6), HighlightAttr);
    EXPECT_EQ(cellAttr(ps.console, 78, 6), HighlightAttr);
    EXPECT_EQ(cellAttr(ps.console, 1, 7), PlainAttr);
    // The cursor waits at column 79 of the last list row.
    EXPECT_EQ(ps.console.visibleX, 78);
    // The visible cursor counts from 0, so 78 and 23 mean column 79 and row 24, which is 5 + 19.
    EXPECT_EQ(ps.console.visibleY, 23);
}

// Fields and folder names come from outside: a carriage return, backspace or line feed
// in them is a glyph on its row, never a cursor movement.
TEST(IndexList, ControlBytesInTheFieldsStayOnTheirRow) {
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    fillIndex(ps, 2);
    // Each control byte takes one cell, so this owner is 8 cells wide. If one of them moved the
    // cursor or was left out of the padding, the serial would not start at column 38.
    ps.index.table[0].owner = "AB\rCD\bEF";
    ps.settings.indexName = "NEW\nLINE";
    drawBanner(ps.console, false);
    pressKey(rig->terminal, namedKey(NamedKey::Esc));
    browseIndex(ps.console, ps.index, ps.settings);
    EXPECT_EQ(screenRow(ps.console, 6).substr(0, 12), " AB\rCD\bEF   ");
    EXPECT_EQ(screenRow(ps.console, 6).substr(37, 8), "C00001  ");
    EXPECT_EQ(screenRow(ps.console, 2).substr(49, 15), "NEW\nLINE INDEX ");
}

// The title has 30 cells before the border, and " INDEX" takes 6 of them, which leaves 24 for the
// name. The first name has 28 characters and loses its last four, the second fits exactly, and the
// empty one leaves only the word INDEX with its leading blank.
TEST(IndexList, LongIndexNameIsCutInTheTitle) {
    const struct {
        const char* name;
        const char* title;
    } cases[] = {
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ12", "ABCDEFGHIJKLMNOPQRSTUVWX INDEX"},
        {"ABCDEFGHIJKLMNOPQRSTUVWX", "ABCDEFGHIJKLMNOPQRSTUVWX INDEX"},
        {"", " INDEX                        "},
    };
    for (const auto& k : cases) {
        auto rig = makeTestRig();
        ProgramState& ps = rig->ps();
        fillIndex(ps, 1);
        ps.settings.indexName = k.name;
        drawBanner(ps.console, false);
        pressKey(rig->terminal, namedKey(NamedKey::Esc));
        browseIndex(ps.console, ps.index, ps.settings);
        EXPECT_EQ(screenRow(ps.console, 2).substr(49, 31), std::string(k.title) + "\xB3") << k.name;
    }
}

TEST(IndexList, EmptyIndexLeavesOnlyWithEsc) {
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    fillIndex(ps, 0);
    for (NamedKey k : {NamedKey::Enter, NamedKey::Down, NamedKey::End, NamedKey::PageDown, NamedKey::Home, NamedKey::Up,
                       NamedKey::PageUp, NamedKey::Enter})
        pressKey(rig->terminal, namedKey(k));
    typeText(rig->terminal, "x\r");
    pressKey(rig->terminal, namedKey(NamedKey::Esc));
    browseIndex(ps.console, ps.index, ps.settings);
    // An empty script together with no reads past its end fixes the moment of leaving: the ten
    // keys before Esc were read without closing the list, and Esc closed it at once. Enter comes
    // both first and last among the named keys, so a selection from an empty table would show up
    // here.
    EXPECT_TRUE(rig->terminal.script.empty());
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);
    EXPECT_EQ(screenRow(ps.console, 6).substr(0, 13), " INDEX EMPTY ");
    EXPECT_EQ(screenRow(ps.console, 7), std::string(80, ' '));
    EXPECT_EQ(screenRow(ps.console, 25).substr(0, 16), " [Esc] >Continue");
    EXPECT_TRUE(highlightedRows(ps.console).empty());
    EXPECT_TRUE(ps.view.lastFileName.empty());
    EXPECT_FALSE(ps.abortRequested);
}

TEST(IndexList, CountBeyondTheTableShowsOnlyWhatIsThere) {
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    fillIndex(ps, 3);
    ps.index.count = 30;  // never read past the records held
    pressKey(rig->terminal, namedKey(NamedKey::End));
    pressKey(rig->terminal, namedKey(NamedKey::Esc));
    browseIndex(ps.console, ps.index, ps.settings);
    // End must go by the three records in the table and not by the count of 30: the highlight
    // lands on row 3, where a count taken at its word would put it on row 19.
    EXPECT_EQ(shownRecord(ps.console, 3), 3);
    EXPECT_EQ(highlightedRows(ps.console), std::vector<int>{3});
}

// Selection hands the entry to the view flow: the module serial as the file name and the
// kind's first letter; "SML" has the letter S, so the error/start question follows.
TEST(IndexList, SelectingAnSmlEntryAsksForTheErrorOrStartFile) {
    TempFolder folder;
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    fillIndex(ps, 2);
    // Both entries have the same serial and differ only in kind, so the question can come up only
    // if the highlighted second entry was handed over and not the first.
    ps.index.table[0] = record(12345, "HIS");
    ps.index.table[1] = record(12345, "SML");
    pressKey(rig->terminal, namedKey(NamedKey::Down));
    pressKey(rig->terminal, namedKey(NamedKey::Enter));
    pressKey(rig->terminal, namedKey(NamedKey::Esc));  // at the error/start question
    browseIndexAndView(ps);
    // The chosen name is stored before the question is asked. Esc there sets the abort flag and
    // leaves currentFileName empty, because no file was settled on.
    EXPECT_EQ(ps.view.lastFileName.str(), "C12345");
    EXPECT_TRUE(ps.abortRequested);
    EXPECT_TRUE(ps.view.currentFileName.empty());
    bool asked = false;
    for (int r = 1; r <= 25; ++r)
        if (screenRow(ps.console, r).find(" View the Error file or the Start file [E/S]? <E> ") != std::string::npos)
            asked = true;
    EXPECT_TRUE(asked);
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);
}

// A small history file of one module, as the download writer makes it.
void writeHistoryFile(const std::string& path, const char* owner, const char* serial) {
    // The lines are owner, date, heater serial and module serial, then the summary and one record.
    // The third and fourth summary values, 9.579583 and 18.333889, are the hours that the folder
    // test later expects as fleet totals.
    std::string text = std::string(owner) + "\r\n03/07/2008\r\nH-77\r\n" + serial +
                       "\r\n123456,321,9.579583,18.333889,000,000,150,61.0,+78.4,24.0,24.0,0,2.071250,03,0258,2C\r\n"
                       " , , ,9.579583,101,107,150,62.3,+78.4,24.0,23.7,3,2.071250\r\n";
    writeFileBytes(path, text);
}

TEST(IndexList, SelectedHistoryFileIsViewedThenCostedThenTheBannerReturns) {
    TempFolder folder;
    writeHistoryFile("C12345.HIS", "ACME TRUCKING", "C12345");
    // The round with the file has to come first, because the second one deletes it for good.
    for (bool fileThere : {true, false}) {
        if (!fileThere) std::filesystem::remove("C12345.HIS");
        auto rig = makeTestRig();
        ProgramState& ps = rig->ps();
        fillIndex(ps, 3);
        // The entry says "his" in small letters, while the file to be opened is C12345.HIS: the
        // name is built from the kind's letter and not from the text in the entry.
        ps.index.table[2] = record(12345, "his");  // the rebuild keeps the case it found
        pressAll(rig->terminal, NamedKey::End, 1);
        pressKey(rig->terminal, namedKey(NamedKey::Enter));
        // Only a file that opens leads to the viewer and the two questions. With the file gone,
        // these keys would stay in the script and the check for an empty script would fail.
        if (fileThere) {
            pressKey(rig->terminal, namedKey(NamedKey::Esc));  // leaves the viewer's list
            typeText(rig->terminal, "n");                      // no printout of the file
            typeText(rig->terminal, "n");                      // no savings
        }
        // A missing file is announced for a fixed time and not until a key is pressed, so the
        // elapsed time on the program's clock is what shows that the message was held.
        const std::int64_t before = clockMillis(ps.clock);
        browseIndexAndView(ps);
        EXPECT_TRUE(rig->terminal.script.empty()) << fileThere;
        EXPECT_EQ(rig->terminal.readsPastEnd, 0) << fileThere;
        EXPECT_EQ(ps.view.currentFileName.str(), "C12345.HIS") << fileThere;
        EXPECT_EQ(ps.view.fileKind, FileKind::History) << fileThere;
        EXPECT_FALSE(ps.abortRequested) << fileThere;
        if (fileThere) EXPECT_EQ(ps.view.fileHeader.owner, "ACME TRUCKING");
        else EXPECT_GE(clockMillis(ps.clock) - before, 2500);  // the "Cannot open" pause, no savings
        // The small banner again, its work area cleared.
        EXPECT_EQ(screenRow(ps.console, 4)[0], '\xD4') << fileThere;
        for (int r = 5; r <= 24; ++r) EXPECT_EQ(screenRow(ps.console, r), std::string(80, ' ')) << r;
    }
}

// Two folders side by side under one temporary root: the old one is current and has no index file,
// the new one holds a single history file. root is declared first, so it is destroyed last, after
// the rig that works inside it.
struct FolderFixture {
    TempFolder root;
    std::unique_ptr<TestRig> rig;
    std::string oldFolder, newFolder;
    FolderFixture() {
        oldFolder = root.path + "/old";
        newFolder = root.path + "/NEW";
        std::filesystem::create_directory(oldFolder);
        std::filesystem::create_directory(newFolder);
        writeHistoryFile(newFolder + "/C22222.HIS", "NEW OWNER", "C22222");
        changeFolder(oldFolder);
        rig = makeTestRig();
        ProgramState& ps = rig->ps();
        ps.startFolder = root.path;  // relative folders are taken from where the program started
        ps.settings.downloadFolder = oldFolder;
        ps.settings.indexName = "old";
        ps.index.table = {record(11111)};
        ps.index.count = 1;
        // C11111 exists only in memory and is marked as unsaved. Whether VANTOLIX.IND appears in
        // the old folder therefore tells whether a test's path through the code saved it.
        ps.index.changed = true;
        drawBanner(ps.console, false);
    }
    // Empties the path editor's copy of the folder, then types `text`.
    void typeFolder(const std::string& text) {
        // The editor opens with the current download folder already filled in, and the temporary
        // path has no fixed length, so one Backspace is queued for each of its characters. Too few
        // would leave a piece of the old path in front of the typed text.
        for (std::size_t i = 0; i < oldFolder.size(); ++i) pressKey(rig->terminal, namedKey(NamedKey::Backspace));
        typeText(rig->terminal, text);
    }
};

TEST(ChangeIndexFolder, EscAtThePromptLeavesEverything) {
    FolderFixture f;
    ProgramState& ps = f.rig->ps();
    pressKey(f.rig->terminal, namedKey(NamedKey::Esc));
    changeIndexFolder(ps);
    EXPECT_TRUE(ps.abortRequested);
    EXPECT_EQ(ps.settings.downloadFolder.str(), f.oldFolder);
    EXPECT_EQ(currentFolder(), f.oldFolder);
    ASSERT_EQ(ps.index.table.size(), 1u);
    EXPECT_EQ(ps.index.table[0].moduleSerial.str(), "C11111");
    EXPECT_EQ(ps.index.count, 1);
    EXPECT_TRUE(ps.index.changed);
    EXPECT_FALSE(ps.settings.changed);
    // Esc has to act before the save: the index is still marked as changed, and nothing was
    // written to the old folder.
    EXPECT_FALSE(std::filesystem::exists(f.oldFolder + "/VANTOLIX.IND"));
    EXPECT_EQ(ps.settings.indexName, "old");
    bool prompted = false;
    for (int r = 1; r <= 25; ++r)
        if (screenRow(ps.console, r).find(" Enter location of VANTOLIX download files:") != std::string::npos)
            prompted = true;
    EXPECT_TRUE(prompted);
}

TEST(ChangeIndexFolder, ToAnExistingFolder) {
    FolderFixture f;
    ProgramState& ps = f.rig->ps();
    // The name is relative and is resolved from the start folder, giving root/NEW. Taken from the
    // current folder it would be old/NEW, which does not exist.
    f.typeFolder("NEW\r");
    changeIndexFolder(ps);
    EXPECT_FALSE(ps.abortRequested);
    EXPECT_EQ(currentFolder(), f.newFolder);
    // The old index went into the old folder before the change.
    std::string saved = readFileBytes(f.oldFolder + "/VANTOLIX.IND");
    // No file in the old folder mentions C11111, so finding it here proves that the table in
    // memory was written out before it was replaced.
    EXPECT_NE(saved.find("C11111"), std::string::npos);
    // The new folder's index was rebuilt from its files and loaded.
    EXPECT_NE(readFileBytes(f.newFolder + "/VANTOLIX.IND").find("C22222"), std::string::npos);
    ASSERT_EQ(ps.index.count, 1);
    ASSERT_EQ(ps.index.table.size(), 1u);
    EXPECT_EQ(ps.index.table[0].moduleSerial.str(), "C22222");
    EXPECT_EQ(ps.index.table[0].owner.str(), "NEW OWNER");
    // The totals come from the one summary line in the new folder; the tolerance allows for
    // rounding when the decimal text is read.
    EXPECT_NEAR(ps.index.fleetTotalHours, 18.333889, 1e-9);
    EXPECT_NEAR(ps.index.fleetFlameHours, 9.579583, 1e-9);
    // The index takes its name from the last part of the folder's path.
    EXPECT_EQ(ps.settings.indexName, "NEW");
    EXPECT_TRUE(ps.settings.changed);
    // The banner is drawn afresh: the work window below it is cleared.
    EXPECT_EQ(screenRow(ps.console, 2).substr(1, 22), "VELTHAR VANTOLIX 6.00d");
    for (int r = 5; r <= 24; ++r) EXPECT_EQ(screenRow(ps.console, r), std::string(80, ' ')) << r;
    EXPECT_EQ(f.rig->terminal.readsPastEnd, 0);
}

TEST(ChangeIndexFolder, ToAMissingFolderStaysAndRebuildsThere) {
    FolderFixture f;
    ProgramState& ps = f.rig->ps();
    // This file is missing from the index in memory, while C11111 is in memory without a file. A
    // rebuild in the old folder must therefore swap one for the other, which shows that the table
    // was really read anew.
    writeHistoryFile(f.oldFolder + "/C33333.HIS", "OLD OWNER", "C33333");
    f.typeFolder("MISSING\r");
    pressKey(f.rig->terminal, namedKey(NamedKey::Esc));  // the key after the message
    changeIndexFolder(ps);
    EXPECT_FALSE(ps.abortRequested);
    EXPECT_EQ(currentFolder(), f.oldFolder);
    EXPECT_EQ(ps.settings.downloadFolder.str(), f.oldFolder);
    // The settings count as changed although the folder is the same as before, unlike after Esc at
    // the prompt.
    EXPECT_TRUE(ps.settings.changed);
    // Rebuilt from the folder in use, whose files are C33333.HIS alone.
    ASSERT_EQ(ps.index.table.size(), 1u);
    EXPECT_EQ(ps.index.table[0].moduleSerial.str(), "C33333");
    EXPECT_EQ(f.rig->terminal.readsPastEnd, 0);
}

}  // namespace
