// Rebuilding VANTOLIX.IND from the download files of the current folder.
#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "index/index_rebuild.h"
#include "index/index_table.h"
#include "platform/folder_ops.h"
#include "tests/support/test_support.h"

namespace {

const char* const Kind2Summary = "3,1234,41.425,80.261,1,1,150,-22.2,31.8,24.0";
const char* const HistorySummary =
    "123456,321,9.579583,18.333889,000,000,150,61.0,+78.4,24.0,24.0,0,2.071250,03,0258,2C";
const char* const RecordLine = " , , ,2.589,3,1,87,-22.2,-0.2,24.0";

void writeDownloadFile(const std::string& name, const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    writeFileBytes(name, bytes);
}

std::vector<std::string> header(const std::string& serial, const std::string& summary) {
    return {"J SMITH TRUCKING", "2024-03-05", "H-778", serial, summary, RecordLine};
}

// The index file as CR LF lines, sorted (the rebuild writes them in listing order).
std::vector<std::string> indexLines() {
    std::string bytes = readFileBytes("VANTOLIX.IND");
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < bytes.size()) {
        std::size_t end = bytes.find("\r\n", from);
        if (end == std::string::npos) {
            lines.push_back("UNTERMINATED:" + bytes.substr(from));
            break;
        }
        lines.push_back(bytes.substr(from, end - from));
        from = end + 2;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::vector<std::string> hiddenFiles() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        if (entry.path().filename().string()[0] == '.') names.push_back(entry.path().filename().string());
    return names;
}


TEST(IndexRebuild, ErrorAndHistoryFilesGiveOneLineEachAndTheStartFileNone) {
    TempFolder folder;
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    writeDownloadFile("C51234.HIS", header("C51234", HistorySummary));
    writeDownloadFile("C51234.ERR", header("C51234", Kind2Summary));
    writeDownloadFile("C51234.STR", header("C51234", "1,1,500.0,900.0,0,0,0,0,0,0"));
    ps.index.fleetFlameHours = 99.0;
    ps.index.fleetTotalHours = 99.0;
    rebuildIndex(ps.console, ps.index, ps.fileFaults);
    EXPECT_EQ(indexLines(), (std::vector<std::string>{"C51234,E/S,2024-03-05,J SMITH TRUCKING,H-778",
                                                      "C51234,HIS,2024-03-05,J SMITH TRUCKING,H-778"}));
    EXPECT_DOUBLE_EQ(ps.index.fleetFlameHours, 41.425 + 9.579583);
    EXPECT_DOUBLE_EQ(ps.index.fleetTotalHours, 80.261 + 18.333889);
    EXPECT_EQ(screenRow(ps.console, 25).substr(0, 19), " Creating Index ...");
    EXPECT_TRUE(hiddenFiles().empty());
}

TEST(IndexRebuild, NamesThatAreNotIndexedGiveAnEmptyIndexFile) {
    TempFolder folder;
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    for (const char* name :
         {"CXXXXX.HIS", "cxxxxx.err", "C51234", "C51234.TST", "C51234.STR", "C12345678.HIS", "X51234.HIS", "C51234."})
        writeDownloadFile(name, header("C51234", Kind2Summary));
    std::filesystem::create_directory("C7.HIS");
    writeFileBytes("VANTOLIX.IND", "C99999,HIS, , , \r\n");  // a stale index is replaced
    ps.index.fleetTotalHours = 5.0;
    rebuildIndex(ps.console, ps.index, ps.fileFaults);
    EXPECT_TRUE(std::filesystem::exists("VANTOLIX.IND"));
    EXPECT_EQ(readFileBytes("VANTOLIX.IND"), "");
    EXPECT_EQ(ps.index.fleetTotalHours, 0.0);
    EXPECT_EQ(ps.index.fleetFlameHours, 0.0);
}

TEST(IndexRebuild, KindKeepsTheCaseOfTheExtensionAndTheBaseNameWinsOverLineFour) {
    TempFolder folder;
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    writeDownloadFile("c20001.his", header("c20001", HistorySummary));
    writeDownloadFile("C20002.Sml", header("C20002", Kind2Summary));
    writeDownloadFile("C20003.OLD", header("C77777", Kind2Summary));     // line 4 names another module
    writeDownloadFile("C20004.err", header("C20004XYZ", Kind2Summary));  // first 8 differ from the name
    rebuildIndex(ps.console, ps.index, ps.fileFaults);
    EXPECT_EQ(indexLines(),
              (std::vector<std::string>{
                  "C20002,Sml,2024-03-05,J SMITH TRUCKING,H-778", "C20003,OLD,2024-03-05,J SMITH TRUCKING,H-778",
                  "C20004,E/S,2024-03-05,J SMITH TRUCKING,H-778", "c20001,his,2024-03-05,J SMITH TRUCKING,H-778"}));
}

TEST(IndexRebuild, ShortFilesLeaveTheirMissingFieldsBlankAndAddNoHours) {
    TempFolder folder;
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    // Full files on both sides of the short ones in any listing order.
    writeDownloadFile("C30001.HIS", header("C30001", HistorySummary));
    writeDownloadFile("C30002.HIS", {"OWNER THREE", "2024-01-01", "H-3"});
    writeDownloadFile("C30003.HIS", {"OWNER TWO"});
    writeDownloadFile("C30004.ERR", {});
    writeDownloadFile("C30005.ERR", header("C30005", Kind2Summary));
    rebuildIndex(ps.console, ps.index, ps.fileFaults);
    EXPECT_EQ(indexLines(),
              (std::vector<std::string>{"C30001,HIS,2024-03-05,J SMITH TRUCKING,H-778",
                                        "C30002,HIS,2024-01-01,OWNER THREE,H-3", "C30003,HIS, ,OWNER TWO, ",
                                        "C30004,E/S, , , ", "C30005,E/S,2024-03-05,J SMITH TRUCKING,H-778"}));
    EXPECT_DOUBLE_EQ(ps.index.fleetFlameHours, 9.579583 + 41.425);
    EXPECT_DOUBLE_EQ(ps.index.fleetTotalHours, 18.333889 + 80.261);
}

// The table of one import: every field of every record, in table order.
std::vector<std::string> tableFields(const ProgramState& ps) {
    std::vector<std::string> out;
    for (const IndexRecord& r : ps.index.table)
        out.push_back(r.moduleSerial.str() + "|" + r.kind.str() + "|" + r.downloadDate.str() + "|" + r.owner.str() +
                      "|" + r.heaterSerial.str());
    return out;
}

TEST(IndexRebuild, TheIndexHandedOverInMemoryIsTheIndexTheFileGivesBack) {
    TempFolder folder;
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    // Values that do not survive the line as they stand: commas, a comma in the date,
    // overlong values, empty values, carriage returns inside and at the end of a value.
    const std::vector<std::vector<std::string>> heads = {
        {"SMITH, JOHN", "2024-03-05", "H-1", "C50001", HistorySummary},
        {",,LEADING COMMAS", "05,03,2024", ",", "C50002", Kind2Summary},
        {"", "", "", "C50003"},
        {std::string(45, 'O'), "2024-03-05-EXTRA", std::string(20, 'H'), "C50004", Kind2Summary},
        {"CARRIAGE\rRETURN", "2024\r03", "H-5\r", "C50005", Kind2Summary},
        {",,,,", ",", ",,", "C50006"},
        {"SAME OWNER", "2024-01-01", "H-7", "C50007"},
        {"SAME OWNER", "2024-01-02", "H-8", "C50008"},
    };
    for (std::size_t i = 0; i < heads.size(); ++i)
        writeDownloadFile("C5000" + std::to_string(i + 1) + (i % 2 ? ".ERR" : ".HIS"), heads[i]);
    rebuildIndex(ps.console, ps.index, ps.fileFaults);
    importIndex(ps.console, ps.index);
    EXPECT_TRUE(ps.index.rebuilt.empty());  // taken, not kept beside the table
    const std::vector<std::string> fromMemory = tableFields(ps);
    ASSERT_EQ(fromMemory.size(), heads.size());
    freeIndex(ps.index);
    importIndex(ps.console, ps.index);  // no rebuild before it: VANTOLIX.IND is read
    EXPECT_EQ(tableFields(ps), fromMemory);
    // A comma in the owner stays inside it, as a semicolon: the heater serial keeps its place.
    EXPECT_NE(std::find(fromMemory.begin(), fromMemory.end(), "C50001|HIS|2024-03-05|SMITH; JOHN|H-1"),
              fromMemory.end());
}

TEST(IndexRebuild, AnOverlongHeaderLineIsCutAndDoesNotShiftTheNextLines) {
    TempFolder folder;
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    std::string longOwner = "ACME HEATING " + std::string(300, 'X');
    writeDownloadFile("C40001.HIS", {longOwner, "2024-03-05", "H-1", "C40001", HistorySummary});
    writeDownloadFile("C40002.HIS", {"O", std::string(119, 'D'), "H-2", "C40002", HistorySummary});
    rebuildIndex(ps.console, ps.index, ps.fileFaults);
    EXPECT_EQ(indexLines(), (std::vector<std::string>{"C40001,HIS,2024-03-05," + longOwner.substr(0, 40) + ",H-1",
                                                      "C40002,HIS," + std::string(10, 'D') + ",O,H-2"}));
    EXPECT_DOUBLE_EQ(ps.index.fleetTotalHours, 2 * 18.333889);
}

TEST(IndexRebuild, SeparatorsInHeaderLinesAndNamesStayInsideTheirValues) {
    TempFolder folder;
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    // A comma in the owner's or the heater serial's line, or in the name, must not split
    // the line; a name with a line end is passed over.
    writeDownloadFile("C12345.HIS", {"SMITH, JONES", "2024-03-05", "H-7,78", "C12345", HistorySummary});
    writeDownloadFile("C1,2.ERR", {"OWNER", "2024-03-05", "H1", "C1,2", Kind2Summary});
    writeDownloadFile("C3\n4.ERR", {"OWNER", "2024-03-05", "H1", "C34", Kind2Summary});
    writeDownloadFile("C5\r.ERR", {"OWNER", "2024-03-05", "H1", "C5", Kind2Summary});
    rebuildIndex(ps.console, ps.index, ps.fileFaults);
    EXPECT_EQ(indexLines(),
              (std::vector<std::string>{"C12345,HIS,2024-03-05,SMITH; JONES,H-7;78", "C1;2,E/S,2024-03-05,OWNER,H1"}));
    // What was written is what the index reads.
    importIndex(ps.console, ps.index);
    ASSERT_EQ(ps.index.table.size(), 2u);
    EXPECT_EQ(ps.index.table[1].owner.str(), "SMITH; JONES");
    EXPECT_EQ(ps.index.table[1].heaterSerial.str(), "H-7;78");
}

TEST(IndexRebuild, AFileWhoseHoursWouldOverflowTheFleetSumIsPassedOver) {
    TempFolder folder;
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    writeDownloadFile("C50001.ERR", header("C50001", "1,2,1e308,1.7e308"));
    writeDownloadFile("C50002.ERR", header("C50002", "1,2,1.7e308,1.7e308"));
    writeDownloadFile("C50003.ERR", header("C50003", Kind2Summary));
    rebuildIndex(ps.console, ps.index, ps.fileFaults);
    // Which of the two large ones counts depends on the listing order; never both.
    EXPECT_TRUE(std::isfinite(ps.index.fleetFlameHours));
    EXPECT_TRUE(std::isfinite(ps.index.fleetTotalHours));
    EXPECT_GE(ps.index.fleetTotalHours, 1.7e308);
    EXPECT_EQ(indexLines().size(), 3u);  // still indexed
}

TEST(IndexRebuild, FleetTotalsTakeTheThirdAndFourthValuesOfTheSummaryLine) {
    struct Case {
        const char* summary;
        double flame;
        double total;
    };
    const Case cases[] = {
        {Kind2Summary, 41.425, 80.261},
        {",,1.5,,2.5,3.5,4", 3.5, 4.0},    // a run of commas is one separator
        {"1,2,  7.25x,8.5 h", 7.25, 8.5},  // the number a value begins with
        {"1,2,abc,5.5", 0.0, 5.5},         // a value without a number adds 0
        {"1,2,nan,inf", 0.0, 0.0},
        {"1,2,+-3,+4", 0.0, 4.0},  // one sign at most
        {"1,2,3", 0.0, 0.0},       // fewer than four values add nothing
        {"", 0.0, 0.0},
    };
    for (const Case& k : cases) {
        TempFolder folder;
        auto rig = makeTestRig();
        ProgramState& ps = rig->ps();
        writeDownloadFile("C50001.ERR", header("C50001", k.summary));
        rebuildIndex(ps.console, ps.index, ps.fileFaults);
        EXPECT_DOUBLE_EQ(ps.index.fleetFlameHours, k.flame) << k.summary;
        EXPECT_DOUBLE_EQ(ps.index.fleetTotalHours, k.total) << k.summary;
        EXPECT_EQ(indexLines().size(), 1u) << k.summary;
    }
}

TEST(IndexRebuild, AFailedWriteShowsIndexFullAndKeepsThePreviousIndexFile) {
    // 40 lines fail when the buffered lines reach the disk at the end, 400 on the way.
    for (int files : {40, 400}) {
        TempFolder folder;
        auto rig = makeTestRig();
        ProgramState& ps = rig->ps();
        for (int i = 0; i < files; ++i)
            writeDownloadFile("C6" + std::to_string(1000 + i) + ".HIS", header("C60001", HistorySummary));
        const std::string previous = "C99999,HIS,2020-01-01,OLD OWNER,H-9\r\n";
        writeFileBytes("VANTOLIX.IND", previous);
        {
            FileSizeLimit limit(200);
            rebuildIndex(ps.console, ps.index, ps.fileFaults);
        }
        EXPECT_EQ(readFileBytes("VANTOLIX.IND"), previous) << files;
        EXPECT_EQ(screenRow(ps.console, 25).substr(0, 11), " INDEX FULL") << files;
        EXPECT_EQ(rig->terminal.bells, 1) << files;
        EXPECT_TRUE(hiddenFiles().empty()) << files;
    }
}

TEST(IndexRebuild, TheCallersWindowAndCursorAreKept) {
    TempFolder folder;
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    setWindow(ps.console, 1, 5, 80, 24);
    gotoXY(ps.console, 7, 3);
    rebuildIndex(ps.console, ps.index, ps.fileFaults);
    EXPECT_EQ(whereX(ps.console), 7);
    EXPECT_EQ(whereY(ps.console), 3);
    printText(ps.console, "here");
    EXPECT_EQ(screenRow(ps.console, 7).substr(6, 4), "here");
}

}  // namespace

namespace {

// Files named like download files that are none: left out by the rule every reader keeps,
// each named with its reason at the next prompt, none of them blocking the rebuild.
TEST(IndexRebuild, FilesThatAreNoDownloadFilesAreLeftOutAndTold) {
    TempFolder folder;
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    writeDownloadFile("C40001.HIS", header("C40001", HistorySummary));
    writeFileBytes("C40002.HIS", std::string("\x7f"
                                             "ELF\x02\x01\x01\0\0\0 random",
                                             17));
    ASSERT_EQ(::mkfifo("C40003.HIS", 0644), 0);
    ASSERT_EQ(::mkdir("C40004.ERR", 0755), 0);
    // A sparse file: only its head is read, and it is no text.
    {
        std::FILE* f = std::fopen("C40005.OLD", "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(::ftruncate(::fileno(f), 1LL << 30), 0);
        std::fclose(f);
    }
    writeDownloadFile("C40006.ERR", {"SHORT", "2024-01-01"});  // short: taken, as ever
    auto before = std::chrono::steady_clock::now();
    rebuildIndex(ps.console, ps.index, ps.fileFaults);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500));
    EXPECT_EQ(indexLines(), (std::vector<std::string>{"C40001,HIS,2024-03-05,J SMITH TRUCKING,H-778",
                                                      "C40006,E/S,2024-01-01,SHORT, "}));
    std::vector<std::string> told = ps.index.filesNotRead;
    std::sort(told.begin(), told.end());
    EXPECT_EQ(told, (std::vector<std::string>{
                        "C40002.HIS: not a download file (line 1 is not text)",
                        "C40003.HIS: is a FIFO, not a download file",
                        "C40004.ERR: is a folder, not a download file",
                        "C40005.OLD: not a download file (line 1 is not text)",
                    }));
    tellFilesNotRead(ps.console, ps.index);
    EXPECT_TRUE(ps.index.filesNotRead.empty());  // told once
    std::string screen;
    for (int row = 1; row <= ScreenRows; ++row) screen += screenRow(ps.console, row) + "\n";
    EXPECT_NE(screen.find(" Not read: C40003.HIS: is a FIFO, not a download file"), std::string::npos) << screen;
}

}  // namespace
