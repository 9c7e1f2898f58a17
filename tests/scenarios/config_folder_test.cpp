// Start-up and shutdown with the configuration file and the download folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/folder_ops.h"
#include "app/lifecycle.h"
#include "config/download_folder.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;


TEST(ConfigScenario, AFirstRunThatOnlyStartsAndEndsWritesTheDefaults) {
    TempFolder folder;
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    startUp(ps);
    EXPECT_EQ(ps.downloadFolder.str(), folder.path);
    EXPECT_EQ(ps.comPort, 1);
    shutDown(ps);
    EXPECT_FALSE(ps.configSaveFailed);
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
    EXPECT_EQ(ps.indexName, "DATA");
    EXPECT_EQ(readFileBytes("VANTOLIX.IND"), "C51234,HIS,2024-03-05,OWNER,H-1\r\n");
    EXPECT_DOUBLE_EQ(ps.fleetTotalHours, 7.25);
    EXPECT_EQ(ps.comPort, 2);
    EXPECT_FALSE(ps.configChanged);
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
    typeText(rig->terminal, "x");   // the key after the message
    startUp(ps);
    EXPECT_TRUE(screenContains(ps.console, " *** ERROR *** " + folder.path + "/GONE directory not found"));
    EXPECT_EQ(currentFolder(), folder.path);
    EXPECT_EQ(ps.downloadFolder.str(), folder.path);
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
        typeText(t, " ");   // the key after the message
        startUp(ps);
        ASSERT_EQ(t.shownAtKeyWaits.size(), 1u);
        const std::string& seen = t.shownAtKeyWaits[0];
        EXPECT_NE(seen.find(std::string(" *** ERROR *** VANTOLIX.CFG cannot be read: ") + k.reason), std::string::npos)
            << seen;
        EXPECT_NE(seen.find("This run uses the default settings and leaves the file as it is"), std::string::npos)
            << seen;
        EXPECT_NE(seen.find("\n [Esc] >Continue"), std::string::npos) << seen;
        EXPECT_EQ(ps.comPort, 1);
        EXPECT_EQ(ps.downloadFolder.str(), folder.path);
        enterDownloadFolder(ps);   // a step that changes the settings
        EXPECT_TRUE(ps.configChanged);
        shutDown(ps);
        EXPECT_FALSE(ps.configSaveFailed);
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

}  // namespace
