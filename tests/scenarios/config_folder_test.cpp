// Start-up and shutdown with the configuration file and the download folder.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>
#include <string>

#include "platform/folder_ops.h"
#include "app/lifecycle.h"
#include "config/download_folder.h"
#include "app/download_flow.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;


TEST(ConfigScenario, AFirstRunThatOnlyStartsAndEndsWritesTheDefaults) {
    TempFolder folder;
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    startUp(ps);
    EXPECT_EQ(ps.settings.downloadFolder.str(), folder.path);
    EXPECT_EQ(ps.comPort, 1);
    shutDown(ps);
    EXPECT_FALSE(ps.settings.saveFailed);
    EXPECT_EQ(readFileBytes(folder.path + "/VANTOLIX.CFG"),
              "0\r\n1\r\n0\r\n0.000000\r\n0.000000\r\n0.000000\r\n?\r\n.\r\n" + folder.path + "\r\n  \r\n  \r\n");
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);
}

TEST(ConfigScenario, TheConfiguredFolderIsEnteredAndIndexedAndAnUnchangedRunLeavesTheFile) {
    TempFolder folder;
    fs::create_directory("DATA");
    writeFileBytes("DATA/C51234.HIS", "OWNER\r\n2024-03-05\r\nH-1\r\nC51234\r\n1,2,3.5,7.25\r\n");
    // "1.5" would come back as 1.500000 if the file were rewritten.
    const std::string config = "6\r\n2\r\n1\r\n1.5\r\n2\r\n3\r\nU\r\nC51234\r\nDATA\r\nOWNER\r\nH-1\r\n";
    writeFileBytes("VANTOLIX.CFG", config);
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    startUp(ps);
    EXPECT_EQ(currentFolder(), folder.path + "/DATA");
    EXPECT_EQ(ps.settings.indexName, "DATA");
    EXPECT_EQ(readFileBytes("VANTOLIX.IND"), "C51234,HIS,2024-03-05,OWNER,H-1\r\n");
    EXPECT_DOUBLE_EQ(ps.index.fleetTotalHours, 7.25);
    EXPECT_EQ(ps.comPort, 2);
    EXPECT_FALSE(ps.settings.changed);
    shutDown(ps);
    EXPECT_EQ(currentFolder(), folder.path);
    EXPECT_EQ(readFileBytes(folder.path + "/VANTOLIX.CFG"), config);
    EXPECT_FALSE(fs::exists(folder.path + "/DATA/VANTOLIX.CFG"));
}

TEST(ConfigScenario, AConfiguredFolderDeletedSinceTheLastRunIsReplacedByTheStartFolder) {
    TempFolder folder;
    writeFileBytes("VANTOLIX.CFG", "6\r\n1\r\n0\r\n0\r\n0\r\n0\r\n?\r\n.\r\n" + folder.path + "/GONE\r\n  \r\n  \r\n");
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    typeText(rig->terminal, "x");  // the key after the message
    startUp(ps);
    EXPECT_TRUE(screenContains(ps.console, " *** ERROR *** " + folder.path + "/GONE directory not found"));
    EXPECT_EQ(currentFolder(), folder.path);
    EXPECT_EQ(ps.settings.downloadFolder.str(), folder.path);
    EXPECT_TRUE(fs::exists("VANTOLIX.IND"));
    shutDown(ps);
    EXPECT_EQ(readFileBytes("VANTOLIX.CFG"),
              "6\r\n1\r\n0\r\n0.000000\r\n0.000000\r\n0.000000\r\n?\r\n.\r\n" + folder.path + "\r\n  \r\n  \r\n");
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);
}


// Settings that are there but cannot be read are no first run: told at start with the
// reason, the run goes on with the defaults, and the file keeps its bytes although the
// run changed a setting.
TEST(ConfigScenario, SettingsThatCannotBeReadAreToldAndNeverWrittenOver) {
    struct Case {
        const char* what;
        int openErrno;            // the open fails with this; 0: it opens
        bool folderUnderTheName;  // a folder named VANTOLIX.CFG: every read fails
        const char* reason;
    };
    const std::string config = "6\r\n2\r\n1\r\n1.5\r\n2\r\n3\r\nU\r\nC51234\r\nDATA\r\nOWNER\r\nH-1\r\n";
    for (const Case& k : {Case{"no right to read it", EACCES, false, "Permission denied"},
                          Case{"a failing disk", EIO, false, "Input/output error"},
                          Case{"a read that fails", 0, true, "Is a directory"}}) {
        SCOPED_TRACE(k.what);
        TempFolder folder;
        if (k.folderUnderTheName) fs::create_directory("VANTOLIX.CFG");
        else writeFileBytes("VANTOLIX.CFG", config);
        auto rig = makeTestRig();
        ProgramState& ps = rig->ps();
        if (k.openErrno != 0) {
            ps.fileFaults.call = FileCall::OpenToRead;
            ps.fileFaults.failAt = 1;
            ps.fileFaults.failErrno = k.openErrno;
            ps.fileFaults.onlyFile = "VANTOLIX.CFG";
        }
        MemoryTerminal& t = rig->terminal;
        typeText(t, " ");  // the key after the message
        startUp(ps);
        ASSERT_EQ(t.shownAtKeyWaits.size(), 1u);
        const std::string& seen = t.shownAtKeyWaits[0];
        EXPECT_NE(seen.find(std::string(" *** ERROR *** VANTOLIX.CFG cannot be read: ") + k.reason), std::string::npos)
            << seen;
        EXPECT_NE(seen.find("This run uses the default settings and leaves the file as it is"), std::string::npos)
            << seen;
        EXPECT_NE(seen.find("\n [Esc] >Continue"), std::string::npos) << seen;
        EXPECT_EQ(ps.comPort, 1);
        EXPECT_EQ(ps.settings.downloadFolder.str(), folder.path);
        enterDownloadFolder(ps);  // a step that changes the settings
        EXPECT_TRUE(ps.settings.changed);
        shutDown(ps);
        EXPECT_FALSE(ps.settings.saveFailed);
        if (k.folderUnderTheName) EXPECT_TRUE(fs::is_directory("VANTOLIX.CFG"));
        else EXPECT_EQ(readFileBytes("VANTOLIX.CFG"), config);
        EXPECT_EQ(t.readsPastEnd, 0);
    }
}

// Only a missing file is a first run: nothing is told, and the file is made at the end.
TEST(ConfigScenario, AMissingFileIsAFirstRunWithoutAMessage) {
    TempFolder folder;
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    startUp(ps);
    EXPECT_TRUE(rig->terminal.shownAtKeyWaits.empty());
    EXPECT_FALSE(screenContains(ps.console, "cannot be read"));
    shutDown(ps);
    EXPECT_TRUE(fs::is_regular_file("VANTOLIX.CFG"));
}


std::vector<std::string> rowsOf(const std::string& screen) {
    std::vector<std::string> rows;
    std::istringstream in(screen);
    for (std::string row; std::getline(in, row);) {
        row.erase(row.find_last_not_of(' ') + 1);
        rows.push_back(row);
    }
    return rows;
}

bool hasRow(const std::vector<std::string>& rows, const std::string& row) {
    for (const std::string& r : rows)
        if (r == row) return true;
    return false;
}

// A folder where no file can be made is refused at the folder question, with the
// system's reason and the advice that follows it, and the question comes again: no
// dialogue, no transfer, nothing left in the folder.
TEST(FolderScenario, AFolderWhereNoFileCanBeMadeIsRefusedWithItsReason) {
    struct Case {
        int failErrno;
        const char* advice;
    };
    const char* rights = "Choose another folder, or get the right to write in this one";
    const char* space = "Free some space on this disk, or choose another folder";
    for (const Case& k : {Case{EACCES, rights}, Case{EPERM, rights}, Case{EROFS, rights}, Case{ENOSPC, space},
                          Case{EDQUOT, space}, Case{EIO, "Choose another folder"}}) {
        SCOPED_TRACE(std::strerror(k.failErrno));
        TempFolder folder;
        auto rig = makeTestRig();
        ProgramState& ps = rig->ps();
        startUp(ps);
        const std::vector<std::string> before = folderEntries();
        ps.fileFaults.call = FileCall::Create;
        ps.fileFaults.failAt = 1;
        ps.fileFaults.failErrno = k.failErrno;
        MemoryTerminal& t = rig->terminal;
        typeText(t, "\r\r");                   // the COM port, the folder as it is
        pressKey(t, namedKey(NamedKey::Esc));  // at the folder question asked again
        runDownload(ps);
        ASSERT_EQ(t.shownAtKeyWaits.size(), 3u);
        const std::vector<std::string> rows = rowsOf(t.shownAtKeyWaits[2]);
        EXPECT_TRUE(hasRow(rows, " *** ERROR *** No file can be made in " + folder.path)) << t.shownAtKeyWaits[2];
        EXPECT_TRUE(hasRow(rows, std::string(15, ' ') + std::strerror(k.failErrno))) << t.shownAtKeyWaits[2];
        EXPECT_TRUE(hasRow(rows, std::string(15, ' ') + k.advice)) << t.shownAtKeyWaits[2];
        EXPECT_EQ(rows.back(), " [Esc] >Exit    [Enter] ><Default>");
        EXPECT_EQ(keyWaitShowing(t, "Enter Download Date"), -1);
        EXPECT_TRUE(ps.abortRequested);
        EXPECT_FALSE(ps.link.up);
        EXPECT_EQ(folderEntries(), before);
        EXPECT_EQ(t.readsPastEnd, 0);
    }
}

// A message printed while the folder is entered (the index cannot be saved) stays as it
// was printed: each of its rows whole, and the date question on a row of its own below.
TEST(FolderScenario, AMessageOfTheFolderStepIsNotWrittenOverByTheNextQuestion) {
    TempFolder folder;
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    startUp(ps);
    ps.fileFaults.call = FileCall::Fsync;  // the index is empty: nothing to write, only to sync
    ps.fileFaults.failAt = 1;
    ps.fileFaults.andAfter = true;
    ps.fileFaults.failErrno = ENOSPC;
    ps.fileFaults.onlyFile = "VANTOLIX.IND";
    MemoryTerminal& t = rig->terminal;
    typeText(t, "\r\r  ");                 // the COM port, the folder, the keys after the messages
    pressKey(t, namedKey(NamedKey::Esc));  // at the date
    typeText(t, "y");                      // abort the download
    runDownload(ps);
    const int dateWait = keyWaitShowing(t, " Enter Download Date: <");
    ASSERT_GE(dateWait, 0);
    const std::vector<std::string> rows = rowsOf(t.shownAtKeyWaits[static_cast<std::size_t>(dateWait)]);
    EXPECT_TRUE(hasRow(rows, " *** ERROR *** VANTOLIX.IND cannot be saved in " + folder.path))
        << t.shownAtKeyWaits[static_cast<std::size_t>(dateWait)];
    EXPECT_TRUE(hasRow(rows, std::string(15, ' ') + "No space left on device"));
    EXPECT_TRUE(hasRow(rows, std::string(15, ' ') + "Press any key to continue"));
    // The date question's row holds the question alone, nothing of a message after it.
    int dateRows = 0;
    for (const std::string& row : rows) {
        if (row.find("Enter Download Date") == std::string::npos) continue;
        ++dateRows;
        EXPECT_EQ(row, " Enter Download Date: <" + row.substr(23, 8) + ">");
    }
    EXPECT_EQ(dateRows, 1) << t.shownAtKeyWaits[static_cast<std::size_t>(dateWait)];
    EXPECT_EQ(t.readsPastEnd, 0);
}

}  // namespace
