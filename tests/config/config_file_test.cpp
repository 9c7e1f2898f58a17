// VANTOLIX.CFG: defaults, the exact bytes written, the round trip, damaged files and a
// failed save.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/resource.h>

#include "config/config_file.h"
#include "tests/support/key_wait_screens.h"
#include "tests/support/test_support.h"

namespace {


// Checks loadConfiguration and saveConfiguration through the eleven lines of VANTOLIX.CFG. The
// tests set values in a ProgramState, save them and compare the bytes, or write a file and look at
// what loading makes of it. Files are named without a folder, so a TempFolder has to be set up
// first to keep them in a folder of their own. settings.changed tells whether the file is due to
// be written again. This helper looks for names that begin with a dot, which shows whether a save
// left a working file behind.
bool folderHasHiddenFiles() {
    for (const auto& entry : std::filesystem::directory_iterator("."))
        if (entry.path().filename().string()[0] == '.') return true;
    return false;
}

TEST(ConfigFile, WithoutAFileTheDefaultsAreSetAndTheFileIsDue) {
    TempFolder folder;
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    ps.startFolder = folder.path;
    ps.files.moduleSerial = ".";
    ps.download.coolantMode = 0;
    // Port 2, currency 'U' and fuel cost 3.0 differ from the defaults on purpose. The bytes below
    // show 1, ? and 0.000000, so loading without a file resets them and does not just leave them
    // alone.
    ps.comPort = 2;
    ps.savings.inputs.currency = 'U';
    ps.savings.inputs.fuelCost = 3.0;
    loadConfiguration(ps);
    EXPECT_TRUE(ps.settings.changed);
    ASSERT_TRUE(saveConfiguration(ps));
    // Each value has its own line ended by CR LF. The start folder serves as the download folder,
    // and the owner and heater serial default to two blanks, not to empty text.
    EXPECT_EQ(readFileBytes("VANTOLIX.CFG"),
              "0\r\n1\r\n0\r\n0.000000\r\n0.000000\r\n0.000000\r\n?\r\n.\r\n" + folder.path + "\r\n  \r\n  \r\n");
    EXPECT_FALSE(folderHasHiddenFiles());
}

TEST(ConfigFile, EverySettingSurvivesARoundTrip) {
    TempFolder folder;
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    ps.download.coolantMode = 4;
    ps.comPort = 2;
    ps.savings.inputs.heaterModelIndex = 3;
    ps.savings.inputs.fuelCost = 1.89;
    ps.savings.inputs.engineFuelPerHour = 0.75;
    ps.savings.inputs.maintenancePerHour = 2.5;
    ps.savings.inputs.currency = 'C';
    ps.files.moduleSerial = "C1 2345";
    ps.settings.downloadFolder = "/srv/heater data/fleet 2";
    // An empty value still gets its line. Without it the heater serial would move up one line and
    // be read back as the owner.
    ps.download.ownerName = "";
    ps.files.heaterSerial = " HS 99 ";
    ASSERT_TRUE(saveConfiguration(ps));
    // Amounts are written with six decimals, so 1.89 becomes 1.890000. The blanks around "HS 99"
    // are part of the value and stay.
    EXPECT_EQ(readFileBytes("VANTOLIX.CFG"),
              "4\r\n2\r\n3\r\n1.890000\r\n0.750000\r\n2.500000\r\nC\r\nC1 2345\r\n/srv/heater data/fleet 2\r\n\r\n"
              " HS 99 \r\n");

    // A second rig, so the values checked below can have come only from the file.
    auto back = makeTestRig();
    ProgramState& loaded = back->ps();
    loaded.startFolder = folder.path;
    loadConfiguration(loaded);
    // A sound file leaves nothing to rewrite, so the flag stays off.
    EXPECT_FALSE(loaded.settings.changed);
    EXPECT_EQ(loaded.download.coolantMode, 4);
    EXPECT_EQ(loaded.comPort, 2);
    EXPECT_EQ(loaded.savings.inputs.heaterModelIndex, 3);
    EXPECT_EQ(loaded.savings.inputs.currency, 'C');
    EXPECT_EQ(loaded.files.moduleSerial.str(), "C1 2345");
    EXPECT_EQ(loaded.settings.downloadFolder.str(), "/srv/heater data/fleet 2");
    EXPECT_EQ(loaded.download.ownerName.str(), "");
    EXPECT_EQ(loaded.files.heaterSerial.str(), " HS 99 ");
    // Read in single precision, then widened.
    EXPECT_EQ(loaded.savings.inputs.fuelCost, static_cast<double>(1.89f));
    EXPECT_NE(loaded.savings.inputs.fuelCost, 1.89);
    // 0.75 and 2.5 are exact binary fractions and pass through single precision unchanged. 1.89 is
    // not, which is why it is compared with the widened float above.
    EXPECT_EQ(loaded.savings.inputs.engineFuelPerHour, 0.75);
    EXPECT_EQ(loaded.savings.inputs.maintenancePerHour, 2.5);
}

TEST(ConfigFile, TextValuesKeepTheirLinesAndComeBackAsRead) {
    TempFolder folder;
    // A CR before the line end is part of the value: read as a blank, not lost at a save.
    writeFileBytes("VANTOLIX.CFG",
                   "0\r\n1\r\n0\r\n1.1\r\n1\r\n1.13\r\nU\r\nC1\r\r\n" + folder.path + "\r\nOWNER\r\r\r\nH-1\r2\r\n");
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    ps.startFolder = folder.path;
    loadConfiguration(ps);
    // Of the two CRs after "C1" the last belongs to the line end and the other becomes a blank.
    // The owner line has three, which leaves two blanks after "OWNER".
    EXPECT_EQ(ps.files.moduleSerial.str(), "C1 ");
    EXPECT_EQ(ps.download.ownerName.str(), "OWNER  ");
    EXPECT_EQ(ps.files.heaterSerial.str(), "H-1 2");
    ASSERT_TRUE(saveConfiguration(ps));
    const std::string saved = readFileBytes("VANTOLIX.CFG");
    auto again = makeTestRig();
    again->ps().startFolder = folder.path;
    loadConfiguration(again->ps());
    EXPECT_EQ(again->ps().download.ownerName.str(), "OWNER  ");
    ASSERT_TRUE(saveConfiguration(again->ps()));
    // Loading the saved file and saving again must give the same bytes. If blanks were added or
    // trimmed on the way, the values would drift a little with each run.
    EXPECT_EQ(readFileBytes("VANTOLIX.CFG"), saved);

    // A line end inside a value (typed before the editors refused it) is written as a blank.
    ps.download.ownerName = "SMITH\nJONES";
    // CR and LF are replaced one by one, so this value is saved as "H  1" with two blanks, while
    // the single LF in the owner gives one. Written as they are, they would split the value over
    // two lines and shift what follows.
    ps.files.heaterSerial = "H\r\n1";
    ASSERT_TRUE(saveConfiguration(ps));
    EXPECT_NE(readFileBytes("VANTOLIX.CFG").find("\r\nSMITH JONES\r\nH  1\r\n"), std::string::npos);
}

TEST(ConfigFile, AnEmptyModuleSerialIsWrittenAsAFullStop) {
    TempFolder folder;
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    ps.files.moduleSerial = "";
    ps.settings.downloadFolder = "/d";
    ASSERT_TRUE(saveConfiguration(ps));
    // Only the serial gets a substitute; the empty owner and heater serial are saved as empty
    // lines. The two blanks seen in the first test come from loading without a file, which is not
    // done here.
    EXPECT_EQ(readFileBytes("VANTOLIX.CFG"),
              "0\r\n1\r\n0\r\n0.000000\r\n0.000000\r\n0.000000\r\n?\r\n.\r\n/d\r\n\r\n\r\n");
}

// Each damaged file is read line by line: the damage stays on its own line, gets the
// first-run default, and the file is marked for rewriting.
TEST(ConfigFile, ADamagedFileIsReadWithoutHarm) {
    // Longer than the 8 characters kept of a module serial and the 79 kept of an owner or heater
    // serial, but short enough for a folder.
    const std::string longText(400, 'W');
    struct Case {
        const char* what;
        std::string file;
        int comPort;
        int model;
        char currency;
        double fuelCost;
        std::string module;
        std::string folder;  // "" means the start folder
        std::string owner;
        std::string heater;
        bool changed;
    };
    // In the "out of range" row port 3 becomes 1, model 4 becomes 0, nan becomes 0.0 and currency
    // X becomes '?', while the text lines below are read as usual. An empty number line counts as
    // damage but still takes up its line. The "sound" row has bare LF line ends, which are
    // accepted without marking the file. Cutting an overlong serial or name does not mark it
    // either.
    const Case cases[] = {
        {"sound", "6\n2\n1\n1.5\n2\n3\nU\nC10001\n/data\nOWNER\nHS1\n", 2, 1, 'U', 1.5, "C10001", "/data", "OWNER",
         "HS1", false},
        {"letters on a number line", "6\r\nTWO\r\nX1\r\nabc\r\n2\r\n3\r\nU\r\nC10001\r\n/data\r\nOWNER\r\nHS1\r\n", 1,
         0, 'U', 0.0, "C10001", "/data", "OWNER", "HS1", true},
        {"number with trailing letters", "6\r\n2x\r\n1\r\n1.5kg\r\n2\r\n3\r\nU\r\nC10001\r\n/data\r\nOWNER\r\nHS1\r\n",
         1, 1, 'U', 0.0, "C10001", "/data", "OWNER", "HS1", true},
        {"an empty number line", "6\r\n\r\n1\r\n1.5\r\n2\r\n3\r\nU\r\nC10001\r\n/data\r\nOWNER\r\nHS1\r\n", 1, 1, 'U',
         1.5, "C10001", "/data", "OWNER", "HS1", true},
        {"out of range", "6\r\n3\r\n4\r\nnan\r\n2\r\n3\r\nX\r\nC10001\r\n/data\r\nOWNER\r\nHS1\r\n", 1, 0, '?', 0.0,
         "C10001", "/data", "OWNER", "HS1", true},
        {"negative model", "6\r\n2\r\n-1\r\n1.5\r\n2\r\n3\r\nUU\r\nC10001\r\n/data\r\nOWNER\r\nHS1\r\n", 2, 0, '?', 1.5,
         "C10001", "/data", "OWNER", "HS1", true},
        {"ends after line 7", "6\r\n2\r\n1\r\n1.5\r\n2\r\n3\r\nU\r\n", 2, 1, 'U', 1.5, ".", "", "  ", "  ", true},
        {"ends after line 9 without a line end", "6\r\n2\r\n1\r\n1.5\r\n2\r\n3\r\nU\r\nC7\r\n/x y", 2, 1, 'U', 1.5,
         "C7", "/x y", "  ", "  ", true},
        {"empty folder line", "6\r\n2\r\n1\r\n1.5\r\n2\r\n3\r\nU\r\nC10001\r\n\r\nOWNER\r\nHS1\r\n", 2, 1, 'U', 1.5,
         "C10001", "", "OWNER", "HS1", true},
        {"overlong text lines",
         "6\r\n2\r\n1\r\n1.5\r\n2\r\n3\r\nU\r\n" + longText + "\r\n/" + longText + "\r\n" + longText + "\r\n" +
             longText + "\r\n",
         2, 1, 'U', 1.5, longText.substr(0, 8), "/" + longText, longText.substr(0, 79),  // a path is kept whole
         longText.substr(0, 79), false},
        // Longer than any path the system takes: told (below), and the start folder instead.
        {"a folder line longer than a path",
         "6\r\n2\r\n1\r\n1.5\r\n2\r\n3\r\nU\r\nC10001\r\n/" + std::string(5000, 'P') + "\r\nOWNER\r\nHS1\r\n", 2, 1,
         'U', 1.5, "C10001", "", "OWNER", "HS1", true},
        {"empty file", "", 1, 0, '?', 0.0, ".", "", "  ", "  ", true},
    };
    for (const Case& k : cases) {
        TempFolder folder;
        writeFileBytes("VANTOLIX.CFG", k.file);
        auto rig = makeTestRig();
        ProgramState& ps = rig->ps();
        ps.startFolder = folder.path;
        ps.files.moduleSerial = ".";
        ps.download.coolantMode = 6;  // what a file without line 1 leaves as it was
        KeyWaitScreens seen;
        seen.attach(ps.console);
        typeText(rig->terminal, "x");  // for the message of a folder too long to keep
        loadConfiguration(ps);
        // Worked out from the file text, so the table needs no extra column for the one row with
        // 5000 letters.
        bool tooLong = k.file.find(std::string(5000, 'P')) != std::string::npos;
        // The slash and 5000 letters make 5001 characters, against the limit of 4095. An empty
        // result means that no such message was shown.
        std::string told =
            seen.firstShowing(" *** ERROR *** Folder path too long to keep (5001 characters, at most 4095):");
        // Checks both directions: the message appears for the overlong folder and stays away in
        // the other rows.
        EXPECT_EQ(!told.empty(), tooLong) << k.what;
        if (tooLong) {
            EXPECT_NE(told.find("               /PPPP"), std::string::npos) << told;
            EXPECT_NE(told.find(" [Esc] >Continue"), std::string::npos) << told;
        }
        EXPECT_EQ(ps.download.coolantMode, 6) << k.what;
        EXPECT_EQ(ps.comPort, k.comPort) << k.what;
        EXPECT_EQ(ps.savings.inputs.heaterModelIndex, k.model) << k.what;
        EXPECT_EQ(ps.savings.inputs.currency, k.currency) << k.what;
        EXPECT_EQ(ps.savings.inputs.fuelCost, k.fuelCost) << k.what;
        EXPECT_EQ(ps.files.moduleSerial.str(), k.module) << k.what;
        EXPECT_EQ(ps.settings.downloadFolder.str(), k.folder.empty() ? folder.path : k.folder) << k.what;
        EXPECT_EQ(ps.download.ownerName.str(), k.owner) << k.what;
        EXPECT_EQ(ps.files.heaterSerial.str(), k.heater) << k.what;
        EXPECT_EQ(ps.settings.changed, k.changed) << k.what;
    }
}

TEST(ConfigFile, AFailedSaveKeepsThePreviousFile) {
    TempFolder folder;
    const std::string previous =
        "6\r\n2\r\n1\r\n1.500000\r\n2.000000\r\n3.000000\r\nU\r\nC10001\r\n/data\r\nOWNER\r\nHS1\r\n";
    writeFileBytes("VANTOLIX.CFG", previous);
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    // This line alone is 51 characters long, so the new contents cannot fit into the 40 allowed
    // below and the save has to fail partway.
    ps.settings.downloadFolder = "/a/much/longer/folder/than/before/so/the/file/grows";
    ps.download.ownerName = "SOMEBODY ELSE";
    // Starts as true so that the check for false can pass only through the result of the save.
    bool saved = true;
    {
        // The limit is meant for the save alone, so it is confined to this block and has ended
        // before the files are looked at.
        FileSizeLimit limit(40);
        saved = saveConfiguration(ps);
    }
    EXPECT_FALSE(saved);
    // The old file must survive byte for byte, so the new contents may not be written over it
    // before they are complete.
    EXPECT_EQ(readFileBytes("VANTOLIX.CFG"), previous);
    EXPECT_FALSE(folderHasHiddenFiles());
}

}  // namespace
