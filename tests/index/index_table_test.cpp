// The index table: loading VANTOLIX.IND, its order, recording a download, writing back.
#include <gtest/gtest.h>

#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "index/index_table.h"
#include "platform/folder_ops.h"
#include "frame/screen_frame.h"
#include "tests/support/test_support.h"

namespace {

// Each value is assigned to a field of limited length, so a long argument is cut, not refused. The
// cases below show 40 characters for an owner and 15 for a heater serial.
IndexRecord record(const char* serial, const char* kind, const char* date, const char* owner, const char* heater) {
    IndexRecord r;
    r.moduleSerial = serial;
    r.kind = kind;
    r.downloadDate = date;
    r.owner = owner;
    r.heaterSerial = heater;
    return r;
}

// The bars keep an empty field apart from a blank one: empty fields print as "||" and blank ones
// as "| |". Several tests rest on that difference.
std::string fields(const IndexRecord& r) {
    return r.moduleSerial.str() + "|" + r.kind.str() + "|" + r.downloadDate.str() + "|" + r.owner.str() + "|" +
           r.heaterSerial.str();
}

// Rows come out in table order, so comparing this list checks the sorting as well as the values.
std::vector<std::string> tableFields(const ProgramState& ps) {
    std::vector<std::string> out;
    for (const IndexRecord& r : ps.index.table) out.push_back(fields(r));
    return out;
}

// A missing file is no error: the import ends with count 0 and changed set, and the save that
// follows creates a file of zero bytes.
TEST(IndexTable, MissingFileGivesAnEmptyTableThatIsStillSaved) {
    TempFolder folder;
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    importIndex(ps.console, ps.index);
    EXPECT_TRUE(ps.index.table.empty());
    EXPECT_EQ(ps.index.count, 0);
    EXPECT_TRUE(ps.index.changed);
    // The expected text is exactly 20 characters, so whatever follows it on the row is not
    // checked.
    EXPECT_EQ(screenRow(ps.console, 25).substr(0, 20), " Importing Index ...");
    saveIndex(ps.console, ps.index, ps.fileFaults);
    EXPECT_EQ(::access(IndexFileName, F_OK), 0);
    EXPECT_EQ(readFileBytes(IndexFileName), "");
}

TEST(IndexTable, ImportSplitsAtRunsOfCommasAndCopesWithShortAndLongLines) {
    TempFolder folder;
    const std::string longOwner(50, 'W');
    // The part before the X run takes 16 characters, so a read of 124 takes 108 of the 120 X. The
    // other 12 X and ",TAIL1,TAIL2" are left for the next read, which makes a record of them.
    const std::string longLine =
        "C7,HIS,01/01/08," + std::string(120, 'X') + ",TAIL1,TAIL2";  // 124 characters, then more
    // Leading commas are skipped and a run of commas counts as one separator, so the second line
    // gives C1, E/S, 01/01/08, ADAMS and H1, and its sixth value is dropped. The empty line and
    // the line of commas alone give no record. A line may end in a bare LF, and the last one needs
    // no line end.
    writeFileBytes(IndexFileName,
                   "C2,HIS,03/07/08,ZED,H2\r\n"
                   ",,C1,,E/S,,01/01/08,ADAMS,H1,EXTRA\r\n"
                   "C3,OLD\r\n"
                   "\r\n"
                   ",,,\r\n"
                   "C4,HIS, , , \r\n"
                   "C5,SML,12/31/2008xyz," +
                       longOwner + ",HEATER-SERIAL-0123456789\n" + longLine + "\r\n" + "C6,HIS,1/1/08,NOEND,H6");
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    importIndex(ps.console, ps.index);
    // The import sorts what it read: the three blank owners come first, by module serial, then
    // ADAMS, NOEND, the W and X runs and ZED. Ten lines were written and two gave nothing, but the
    // long one gave two records; with the unended last line that makes eight.
    const std::vector<std::string> expected = {
        "C3|OLD| | | ",            // a short line: missing fields take one blank
        "C4|HIS| | | ",            // blanks come back as blanks
        "XXXXXXXX|TAI|TAIL2| | ",  // the rest of the long line, read as a line of its own
        "C1|E/S|01/01/08|ADAMS|H1",
        "C6|HIS|1/1/08|NOEND|H6",
        "C5|SML|12/31/2008|" + std::string(40, 'W') + "|HEATER-SERIAL-0",  // cut to what the line holds
        "C7|HIS|01/01/08|" + std::string(40, 'X') + "| ",                  // the first 124 characters of the long line
        "C2|HIS|03/07/08|ZED|H2",
    };
    EXPECT_EQ(ps.index.count, static_cast<int>(ps.index.table.size()));
    EXPECT_EQ(tableFields(ps), expected);
    EXPECT_TRUE(ps.index.changed);
}

// Plain byte order puts the empty owner before the blank one, capitals before small letters, and
// 0xC4 last. Bytes must compare as unsigned: as a signed char 0xC4 is -60 and would move to the
// front.
TEST(IndexTable, SortIsByOwnerThenModuleSerialByteForByte) {
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    sortIndex(ps.index);  // an empty table is left alone
    ps.index.table = {record("C2", "HIS", "d", "smith", "h"),   record("C9", "HIS", "d", "SMITHSON", "h"),
                      record("C2", "HIS", "d", "SMITH", "h"),   record("C10", "HIS", "d", "SMITH", "h"),
                      record("c1", "HIS", "d", "SMITH", "h"),   record("C1", "HIS", "d", "SMITH", "h"),
                      record("C5", "HIS", "d", "", "h"),        record("C0", "HIS", "d", " ", "h"),
                      record("C3", "HIS", "d", "\xC4LTEN", "h")};
    // The count is a separate number beside the table, and assigning the table does not change it,
    // so each test that fills the table by hand sets both.
    ps.index.count = static_cast<int>(ps.index.table.size());
    sortIndex(ps.index);
    std::vector<std::string> order;
    for (const IndexRecord& r : ps.index.table) order.push_back(r.owner.str() + "/" + r.moduleSerial.str());
    // Serials compare as text, not as numbers: C10 stands before C2 because '1' is less than '2'.
    // A shorter owner stands before a longer one that begins with it, so SMITH precedes SMITHSON.
    const std::vector<std::string> expected = {"/C5",      " /C0",        "SMITH/C1", "SMITH/C10",  "SMITH/C2",
                                               "SMITH/c1", "SMITHSON/C9", "smith/C2", "\xC4LTEN/C3"};
    EXPECT_EQ(order, expected);
}

// Pairs a file kind with the three-letter text that addToIndex must store for it.
struct AddCase {
    FileKind fileKind;
    const char* kind;
};

TEST(IndexTable, AddOverwritesTheFirstEntryOfTheModuleWhateverItsKindElseAppends) {
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    // The first two serials differ only in case and the first has another kind. The download is
    // for "c12345", yet the entry "C12345" is the one replaced, so the search ignores case and
    // kind and stops at its first match.
    ps.index.table = {record("C12345", "SML", "01/01/07", "ALPHA", "H1"),
                      record("c12345", "HIS", "01/01/07", "BETA", "H2"),
                      record("C99", "HIS", "01/01/07", "ZULU", "H3")};
    ps.index.count = 3;
    // These values are longer than the fields: 79 characters are cut to 40 for the owner, 18 to 12
    // for the date and 20 to 15 for the heater serial.
    ps.download.ownerName = std::string(79, 'O');
    ps.download.downloadDate = "03/07/2008 morning";
    ps.files.heaterSerial = "HEATER-SERIAL-NUMBER";
    ps.files.moduleSerial = "c12345";
    ps.files.kind = FileKind::History;
    addToIndex(ps);
    // Still three records, so the entry was replaced and not appended. ASSERT is used because the
    // next lines index the table.
    ASSERT_EQ(ps.index.table.size(), 3u);
    EXPECT_EQ(fields(ps.index.table[0]), "c12345|HIS|01/01/07|BETA|H2");  // the second entry is left alone
    // The replaced entry was at index 0 under ALPHA. Its new owner, a run of O, sorts after BETA,
    // so the entry is now at index 1.
    EXPECT_EQ(fields(ps.index.table[1]), "c12345|HIS|03/07/2008 m|" + std::string(40, 'O') + "|HEATER-SERIAL-N");
    EXPECT_EQ(fields(ps.index.table[2]), "C99|HIS|01/01/07|ZULU|H3");
    EXPECT_TRUE(ps.index.changed);

    // History and OldError have texts of their own; Error, Start and None share E/S.
    const AddCase cases[] = {{FileKind::History, "HIS"},
                             {FileKind::OldError, "OLD"},
                             {FileKind::Error, "E/S"},
                             {FileKind::Start, "E/S"},
                             {FileKind::None, "E/S"}};
    for (const AddCase& c : cases) {
        ps.index.table.clear();
        ps.index.count = 0;
        // Cleared first, so that a true value afterwards can come from addToIndex alone.
        ps.index.changed = false;
        ps.download.ownerName = "NEW";
        ps.files.moduleSerial = "C1";
        ps.files.kind = c.fileKind;
        // The starting order is wrong on purpose, ZED before ABLE. The new owner NEW belongs
        // between them, so finding C1 at index 1 shows that the table was sorted after the append.
        ps.index.table = {record("C50", "HIS", "d", "ZED", "h"), record("C40", "HIS", "d", "ABLE", "h")};
        ps.index.count = 2;
        addToIndex(ps);
        ASSERT_EQ(ps.index.table.size(), 3u);
        EXPECT_EQ(ps.index.count, 3);
        EXPECT_EQ(ps.index.table[1].moduleSerial.str(), "C1");  // between ABLE and ZED
        EXPECT_EQ(ps.index.table[1].kind.str(), c.kind) << static_cast<int>(c.fileKind);
        EXPECT_TRUE(ps.index.changed);
    }
}

// An empty field must be written as a blank because the import treats a run of commas as one
// separator. Written as "C1,,01/01/08", the date would be read as the kind.
TEST(IndexTable, SaveWritesBlanksForEmptyFieldsAndReadsBackTheSame) {
    TempFolder folder;
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    ps.index.table = {record("C1", "E/S", "", "", ""), record("C2", "HIS", "03,07,2008xx", "SMITH J", "H.1")};
    ps.index.count = 2;
    saveIndex(ps.console, ps.index, ps.fileFaults);
    // Commas inside a value become semicolons, and the date loses its "xx": the field holds 12
    // characters but the line takes 10.
    EXPECT_EQ(readFileBytes(IndexFileName), "C1,E/S, , , \r\nC2,HIS,03;07;2008,SMITH J,H.1\r\n");
    // Emptying the table first makes sure that the values checked below come from the file.
    freeIndex(ps.index);
    EXPECT_TRUE(ps.index.table.empty());
    EXPECT_EQ(ps.index.count, 0);
    importIndex(ps.console, ps.index);
    ASSERT_EQ(ps.index.table.size(), 2u);
    // The round trip is not exact for empty fields: they went out empty and come back as one
    // blank.
    EXPECT_EQ(fields(ps.index.table[0]), "C1|E/S| | | ");
    EXPECT_EQ(fields(ps.index.table[1]), "C2|HIS|03;07;2008|SMITH J|H.1");
}

TEST(IndexTable, ReadingThenSavingGivesBackTheValuesRead) {
    // Built by length, since a "\0" literal turned into a std::string would end at its first NUL
    // and be empty.
    const std::string Nul(1, '\0');
    const struct {
        std::string line;    // one line of VANTOLIX.IND
        std::string values;  // the values read, and read again after a save
        std::string saved;   // the line the save writes
    } cases[] = {
        {"C1,HIS,03/07/08,SMITH,H1\r\n", "C1|HIS|03/07/08|SMITH|H1", "C1,HIS,03/07/08,SMITH,H1\r\n"},
        // A value that begins with a NUL is empty: it is one blank, so no field shifts.
        {Nul + "C1,HIS," + Nul + "03/07/08,SMITH,H1\r\n", " |HIS| |SMITH|H1", " ,HIS, ,SMITH,H1\r\n"},
        {"C1," + Nul + "HIS,03/07/08,SMITH" + Nul + "X,H1\r\n", "C1| |03/07/08|SMITH|H1", "C1, ,03/07/08,SMITH,H1\r\n"},
        // A CR inside a value or before the line end is a blank, every time the same.
        {"C1,HIS,03/07/08,SMITH\r,H1\r\r\r\n", "C1|HIS|03/07/08|SMITH |H1  ", "C1,HIS,03/07/08,SMITH ,H1  \r\n"},
        {"C1\r2,HIS,03/07/08,SMITH,H1\r\n", "C1 2|HIS|03/07/08|SMITH|H1", "C1 2,HIS,03/07/08,SMITH,H1\r\n"},
        // The date holds what its line writes back.
        {"C1,HIS,03/07/2008XY,SMITH,H1\r\n", "C1|HIS|03/07/2008|SMITH|H1", "C1,HIS,03/07/2008,SMITH,H1\r\n"},
    };
    // Each case goes through read, save, free and read again, and both reads must give the same
    // values. For the line ending in "H1\r\r\r\n" the last CR belongs to the line end and the
    // other two become blanks, which the save then writes as blanks.
    for (const auto& c : cases) {
        TempFolder folder;
        auto rig = makeTestRig();
        ProgramState& ps = rig->ps();
        writeFileBytes(IndexFileName, c.line);
        importIndex(ps.console, ps.index);
        // PrintToString escapes the NUL and CR bytes, so a failure message shows where they are.
        EXPECT_EQ(tableFields(ps), std::vector<std::string>{c.values}) << testing::PrintToString(c.line);
        saveIndex(ps.console, ps.index, ps.fileFaults);
        EXPECT_EQ(readFileBytes(IndexFileName), c.saved) << testing::PrintToString(c.line);
        freeIndex(ps.index);
        importIndex(ps.console, ps.index);
        EXPECT_EQ(tableFields(ps), std::vector<std::string>{c.values}) << testing::PrintToString(c.line);
    }
}

TEST(IndexTable, SeparatorsInsideValuesAreWrittenHarmlessly) {
    TempFolder folder;
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    ps.index.table = {record("C1,2", "HIS", "03,07\n08", "SMITH, J\r\nJONES", "H,1\n")};
    ps.index.count = 1;
    saveIndex(ps.console, ps.index, ps.fileFaults);
    // A comma becomes a semicolon and each CR or LF becomes one blank, so CR LF inside the owner
    // gives two blanks. No value can then split its line or start a new one.
    EXPECT_EQ(readFileBytes(IndexFileName), "C1;2,HIS,03;07 08,SMITH; J  JONES,H;1 \r\n");
}

TEST(IndexTable, SaveFailuresKeepTheOldFile) {
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    for (int i = 0; i < 200; ++i)
        ps.index.table.push_back(record(("C" + std::to_string(i)).c_str(), "HIS", "03/07/08", "OWNER", "H"));
    // The 200 lines take 5290 bytes, far over the limit of 1000 set below, so the write is bound
    // to fail part of the way.
    ps.index.count = 200;
    setWindow(ps.console, 1, 5, 80, 24);  // called from the work window
    const std::string previous = "C1,HIS,01/01/08,OLD OWNER,H1\r\n";
    {
        // A write fails (the file size limit stands in for a full disk).
        TempFolder folder;
        writeFileBytes(IndexFileName, previous);
        {
            // The limit lasts for the inner block, so the checks after it run without it.
            FileSizeLimit limit(1000);
            saveIndex(ps.console, ps.index, ps.fileFaults);
        }
        EXPECT_EQ(readFileBytes(IndexFileName), previous);
        EXPECT_EQ(screenRow(ps.console, 25).substr(0, 11), " INDEX FULL");
        // One entry means that the old file is there and no half-written file was left beside it.
        EXPECT_EQ(listFolder(".").size(), 1u);
        // The work window, rows 5-24, with the cursor below the message: what comes
        // next cannot write over it.
        EXPECT_EQ(ps.console.windowTop, 4);
        // The message may leave the work window set but the cursor must not be on its top rows, or
        // the next output would cover the text.
        EXPECT_GT(whereY(ps.console), 4);
        EXPECT_EQ(rig->terminal.bells, 1);
    }
    {
        // The file cannot be created: the folder is gone.
        TempFolder folder;
        // Removing the empty folder leaves the process in a directory that no longer exists, where
        // no file can be created.
        ASSERT_EQ(::rmdir(folder.path.c_str()), 0);
        saveIndex(ps.console, ps.index, ps.fileFaults);
        EXPECT_EQ(screenRow(ps.console, 25).substr(0, 14), " INDEX MISSING");
        EXPECT_EQ(ps.console.windowTop, 4);
        // The rig is the same as in the first part, so the count goes from 1 to 2: one beep for
        // each failure.
        EXPECT_EQ(rig->terminal.bells, 2);
    }
}

}  // namespace
