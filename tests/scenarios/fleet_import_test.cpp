// The import after each download, on whole downloads from the simulated module: the
// saved files land in the default fleet database (or the one set, or none when it is
// turned off), the COM port question's screen tells where, and a database that cannot be
// used is told on the status line while the download goes on exactly as without it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/download_flow.h"
#include "app/lifecycle.h"
#include "fleet/fleet_engine.h"
#include "fleet/sha256.h"
#include "tests/support/test_support.h"

namespace {

constexpr const char* Dialogue = DownloadDialogueKeys;
constexpr std::int64_t Second = 1000000;
constexpr const char* StatusFailure = "Fleet database not updated: ";

// Sets an environment variable for one test, and puts back what it was.
struct EnvironmentSetting {
    std::string name;
    bool had = false;
    std::string old;
    EnvironmentSetting(const std::string& variable, const char* value) : name(variable) {
        const char* before = std::getenv(name.c_str());
        had = before != nullptr;
        if (had) old = before;
        if (value != nullptr) ::setenv(name.c_str(), value, 1);
        else ::unsetenv(name.c_str());
    }
    ~EnvironmentSetting() {
        if (had) ::setenv(name.c_str(), old.c_str(), 1);
        else ::unsetenv(name.c_str());
    }
};

std::string dataHome() { return userFoldersApart() + "/data"; }
std::string configHome() { return userFoldersApart() + "/config"; }
std::string defaultDatabase() { return dataHome() + "/vantolix/fleet.sqlite"; }

void writeSetting(const std::string& line) {
    std::string folder = configHome() + "/vantolix";
    std::filesystem::create_directories(folder);
    writeFileBytes(folder + "/fleet-database", line + "\n");
}

void removeSetting() {
    std::error_code ec;
    std::filesystem::remove(configHome() + "/vantolix/fleet-database", ec);
}

// A whole download of a module of `kind`, "View this file now" answered N.
std::unique_ptr<TestRig> download(int kind) {
    auto rig = makeTestRig();
    SimOptions options;
    options.kind = kind;
    options.paced = false;
    options.seed = 7;
    attachSimulatedModule(*rig, options);
    startUp(rig->ps());
    typeText(rig->terminal, Dialogue);
    pressKey(rig->terminal, charKey('n'), rig->ps().clock.virtualMicros + 1800 * Second);
    runDownload(rig->ps());
    return rig;
}

// file name -> (sha256, record_count) of every download in the database.
std::vector<std::vector<std::string>> downloadsIn(const std::string& target) {
    std::string error;
    std::unique_ptr<FleetEngine> engine = openFleetEngine(target, error);
    EXPECT_NE(engine, nullptr) << error;
    std::vector<std::vector<std::string>> rows;
    SqlRows found;
    if (engine == nullptr || !engine->execute("SELECT file_name, sha256, record_count FROM download ORDER BY file_name",
                                              {}, &found, error)) {
        ADD_FAILURE() << error;
        return rows;
    }
    for (const SqlRow& row : found) rows.push_back({row[0].text, row[1].text, row[2].text});
    return rows;
}

int recordLinesOf(const std::string& bytes) {
    int lines = 0;
    for (std::size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2)) ++lines;
    return lines - 5;
}

TEST(FleetImportAfterDownload, TheSavedFilesGoIntoTheDefaultDatabase) {
    struct Case {
        int kind;
        std::vector<std::string> files;
    };
    const Case cases[] = {{3, {"C12345.HIS"}}, {2, {"C12345.ERR", "C12345.STR"}}};
    for (const Case& c : cases) {
        TempFolder folder;
        std::error_code ec;
        std::filesystem::remove_all(dataHome() + "/vantolix", ec);
        removeSetting();
        auto rig = download(c.kind);
        int comScreen = keyWaitShowing(rig->terminal, "Enter COM Port");
        ASSERT_GE(comScreen, 0);
        EXPECT_NE(rig->terminal.shownAtKeyWaits[comScreen].find(" Fleet database: " + defaultDatabase()),
                  std::string::npos)
            << rig->terminal.shownAtKeyWaits[comScreen];
        EXPECT_LT(keyWaitShowing(rig->terminal, StatusFailure), 0);
        std::vector<std::vector<std::string>> rows = downloadsIn(defaultDatabase());
        ASSERT_EQ(rows.size(), c.files.size()) << "kind " << c.kind;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            std::string bytes = readFileBytes(c.files[i]);
            EXPECT_EQ(rows[i][0], c.files[i]);
            EXPECT_EQ(rows[i][1], sha256Hex(bytes)) << c.files[i];
            EXPECT_EQ(rows[i][2], std::to_string(recordLinesOf(bytes))) << c.files[i];
        }
    }
}

TEST(FleetImportAfterDownload, TheSettingNamesTheDatabaseOrTurnsItOff) {
    userFoldersApart();
    TempFolder folder;
    EnvironmentSetting noVariable("VANTOLIX_DB", nullptr);
    const std::string named = folder.path + "/depot.sqlite";
    writeSetting(named);
    auto rig = download(3);
    EXPECT_GE(keyWaitShowing(rig->terminal, " Fleet database: " + named), 0);
    EXPECT_EQ(downloadsIn(named).size(), 1u);

    // VANTOLIX_DB wins over the setting for one run.
    const std::string variable = folder.path + "/variable.sqlite";
    {
        EnvironmentSetting given("VANTOLIX_DB", variable.c_str());
        std::filesystem::remove("C12345.HIS");
        auto again = download(3);
        EXPECT_GE(keyWaitShowing(again->terminal, " Fleet database: " + variable), 0);
    }
    EXPECT_EQ(downloadsIn(variable).size(), 1u);

    writeSetting("off");
    std::error_code ec;
    std::filesystem::remove_all(dataHome() + "/vantolix", ec);
    auto off = download(3);
    EXPECT_GE(keyWaitShowing(off->terminal, " Fleet database: off"), 0);
    EXPECT_FALSE(std::filesystem::exists(defaultDatabase()));
    EXPECT_EQ(downloadsIn(named).size(), 1u) << "the download went in although the setting is off";
    removeSetting();
}

TEST(FleetImportAfterDownload, AFailureIsToldAndTheDownloadStaysAsItIs) {
    userFoldersApart();  // before the settings of this test
    // The files of the same download with the import turned off.
    std::string expected;
    {
        TempFolder folder;
        EnvironmentSetting off("VANTOLIX_DB", "off");
        download(3);
        expected = readFileBytes("C12345.HIS");
    }
    TempFolder folder;
    writeFileBytes("not-a-folder", "x");
    const std::string unusable = folder.path + "/not-a-folder/fleet.sqlite";
    const std::string unreachable = "host=" + folder.path + "/no-server dbname=fleet password=s3cr3t";
    for (const std::string& target : {unusable, unreachable}) {
        EnvironmentSetting given("VANTOLIX_DB", target.c_str());
        std::filesystem::remove("C12345.HIS");
        auto rig = download(3);
        // Told at the next key wait, the question after the download, which still comes.
        int viewNow = keyWaitShowing(rig->terminal, "View this file now");
        ASSERT_GE(viewNow, 0) << target;
        const std::string& screen = rig->terminal.shownAtKeyWaits[viewNow];
        EXPECT_NE(screen.find(StatusFailure), std::string::npos) << screen;
        EXPECT_EQ(screen.find("s3cr3t"), std::string::npos) << screen;
        EXPECT_EQ(readFileBytes("C12345.HIS"), expected) << target;
        EXPECT_EQ(keyWaitShowing(rig->terminal, "Nothing of this download was saved"), -1);
    }
}

}  // namespace
