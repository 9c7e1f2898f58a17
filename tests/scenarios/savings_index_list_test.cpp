// Whole runs in memory: a download picked from the index list, viewed and costed with a
// printout; and a change of index folder kept in the configuration file at exit.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/lifecycle.h"
#include "app/view_flow.h"
#include "tests/support/test_support.h"

namespace {

void writeHistoryFile(const std::string& path, const char* owner, const char* serial) {
    std::string text = std::string(owner) + "\r\n03/07/2008\r\nH-77\r\n" + serial +
                       "\r\n123456,321,9.579583,18.333889,000,000,150,61.0,+78.4,24.0,24.0,0,2.071250,03,0258,2C\r\n"
                       " , , ,9.579583,101,107,150,62.3,+78.4,24.0,23.7,3,2.071250\r\n";
    writeFileBytes(path, text);
}


TEST(SavingsAndIndexList, PickFromTheListViewAndCostWithPrintout) {
    TempFolder folder;
    writeHistoryFile("C12345.HIS", "ACME TRUCKING", "C12345");
    writeHistoryFile("C23456.HIS", "BETA HAULAGE", "C23456");
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    attachSimulatedModule(*rig, SimOptions{});
    startUp(ps);
    MemoryTerminal& t = rig->terminal;
    pressKey(t, namedKey(NamedKey::Enter));  // empty serial: the index list
    pressKey(t, namedKey(NamedKey::Down));   // the second record
    pressKey(t, namedKey(NamedKey::Enter));
    pressKey(t, namedKey(NamedKey::Esc));  // leaves the scrolling list
    typeText(t, "n");                      // no printout of the file
    typeText(t, "y\r\r\r\r\ry");           // savings with the US defaults, printed
    pressKey(t, namedKey(NamedKey::Esc));  // back at the serial prompt: leave
    viewDownloadFile(ps, ViewAskSerial);
    EXPECT_EQ(t.readsPastEnd, 0);
    EXPECT_EQ(ps.view.currentFileName.str(), "C23456.HIS");
    EXPECT_TRUE(screenContains(ps.console, " or press [Enter] to view the index: <"));
    EXPECT_EQ(ps.savings.inputs.currency, 'U');
    // T and H of the file; the fleet totals are those of both files.
    EXPECT_NEAR(ps.savings.thisUnit, 18.333889 * 2.23 - 9.579583 * 0.32 * 1.10, 1e-9);
    EXPECT_NEAR(ps.savings.allUnits, 2.23 * 2 * 18.333889 - 2 * 9.579583 * 0.32 * 1.10, 1e-9);
    EXPECT_EQ(ps.index.highlightRow, 2);
    shutDown(ps);
    const std::string printout = readFileBytes("PRINTOUT.TXT");
    EXPECT_NE(printout.find("\r\r\n\r\r\n Savings = 18.33 hrs idling x ((1.00 gal/hr x $1.10/gal)"
                            "\r\r\n         + $1.13/hr) - (9.58 hrs x 0.32 gal/hr x $1.10/gal)\r\r\n"),
              std::string::npos);
    EXPECT_NE(printout.find(" Your fuel and maintenance cost savings on this unit is $37.51"), std::string::npos);
    EXPECT_NE(printout.find(" units is $75.03\r\r\n\f"), std::string::npos);
    EXPECT_NE(printout.find("BETA HAULAGE"), std::string::npos);
    const std::string config = readFileBytes("VANTOLIX.CFG");
    EXPECT_NE(config.find("\r\n0\r\n1.100000\r\n1.000000\r\n1.130000\r\nU\r\n"), std::string::npos);
}

TEST(SavingsAndIndexList, AltCChangesTheFolderAndTheConfigurationKeepsIt) {
    TempFolder folder;
    writeHistoryFile("C12345.HIS", "ACME TRUCKING", "C12345");
    std::filesystem::create_directory("NEW");
    writeHistoryFile("NEW/C22222.HIS", "NEW OWNER", "C22222");
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    attachSimulatedModule(*rig, SimOptions{});
    startUp(ps);
    ASSERT_EQ(ps.index.count, 1);
    const std::string startFolder = ps.settings.downloadFolder.str();
    MemoryTerminal& t = rig->terminal;
    pressKey(t, altKey('c'));
    for (std::size_t i = 0; i < startFolder.size(); ++i) pressKey(t, namedKey(NamedKey::Backspace));
    typeText(t, "NEW\r");
    pressKey(t, namedKey(NamedKey::Esc));  // at the serial prompt again
    viewDownloadFile(ps, ViewAskSerial);
    EXPECT_EQ(t.readsPastEnd, 0);
    EXPECT_TRUE(screenContains(ps.console, " or press [Enter] to view the index: <NEW INDEX> "));
    ASSERT_EQ(ps.index.count, 1);
    EXPECT_EQ(ps.index.table[0].moduleSerial.str(), "C22222");
    EXPECT_TRUE(ps.settings.changed);
    shutDown(ps);
    EXPECT_NE(readFileBytes("NEW/VANTOLIX.IND").find("C22222"), std::string::npos);
    const std::string config = readFileBytes("VANTOLIX.CFG");
    EXPECT_NE(config.find("\r\nNEW\r\n"), std::string::npos) << config;
}

}  // namespace
