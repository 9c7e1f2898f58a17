// A download folder longer than the 259 characters the folder prompt takes is kept
// whole wherever it comes from (the start folder at a first run, an empty folder line
// of the settings, the folder in use after a failure): no folder nobody typed is offered,
// created or stored.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "app/lifecycle.h"
#include "tests/support/key_wait_screens.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

std::set<std::string> foldersUnder(const std::string& root) {
    std::set<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_directory()) found.insert(entry.path().string());
    return found;
}

std::string settingsFile(const std::string& folderLine) {
    return "6\r\n1\r\n0\r\n0.000000\r\n0.000000\r\n0.000000\r\n?\r\nC12345\r\n" + folderLine + "\r\nOWNER\r\nH-1\r\n";
}

std::string lineOf(const std::string& bytes, int number) {
    std::size_t at = 0;
    for (int i = 1; i < number; ++i) at = bytes.find("\r\n", at) + 2;
    return bytes.substr(at, bytes.find("\r\n", at) - at);
}

TEST(LongFolder, IsKeptWholeAtStartAndAtADownload) {
    struct Case {
        const char* what;
        bool settings;           // VANTOLIX.CFG is there
        const char* folderLine;  // its line 9, relative to the test's folder ("" for an empty line)
        bool notFound;           // the configured folder is reported missing first
    };
    const Case cases[] = {
        {"first run in a long start folder", false, "", false},
        {"an empty folder line", true, "", false},
        {"the configured folder has gone", true, "/GONE", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder root;
        std::string deep = root.path;
        for (int i = 0; i < 6; ++i) deep += "/" + std::string(50, static_cast<char>('a' + i));
        ASSERT_GT(deep.size(), 300u);
        fs::create_directories(deep);
        fs::current_path(deep);
        if (c.settings) writeFileBytes("VANTOLIX.CFG", settingsFile(*c.folderLine ? root.path + c.folderLine : ""));
        const std::set<std::string> before = foldersUnder(root.path);

        auto rig = makeTestRig();
        ProgramState& ps = rig->ps();
        KeyWaitScreens seen;
        seen.attach(ps.console);
        if (c.notFound) typeText(rig->terminal, "x");  // the not-found message
        startUp(ps);
        EXPECT_EQ(ps.settings.downloadFolder.str(), deep);
        // A download: Enter keeps the folder at its prompt, Esc at the date ends it.
        typeText(rig->terminal,
                 "d"
                 "\r"
                 "\r"
                 "\x1b"
                 "y");
        typeText(rig->terminal, "y");  // the exit question
        runMainProgram(ps);
        shutDown(ps);
        EXPECT_EQ(rig->terminal.readsPastEnd, 0);

        EXPECT_EQ(seen.anyShowing(root.path + "/GONE directory not found"), c.notFound);
        std::string mainPrompt = seen.firstShowing(" Download a new file or view an existing file [D/V]? <V> ");
        ASSERT_FALSE(mainPrompt.empty());
        EXPECT_EQ(mainPrompt.find("not found"), std::string::npos) << mainPrompt;
        EXPECT_FALSE(seen.anyShowing("Do you wish to create it"));
        EXPECT_FALSE(seen.anyShowing("too long"));
        std::string dateQuestion = seen.firstShowing(" Enter Download Date: <");
        EXPECT_EQ(dateQuestion.find("not found"), std::string::npos) << dateQuestion;
        EXPECT_EQ(foldersUnder(root.path), before);  // nothing created
        EXPECT_EQ(lineOf(readFileBytes(deep + "/VANTOLIX.CFG"), 9), deep);
        EXPECT_TRUE(fs::exists(deep + "/VANTOLIX.IND"));
    }
}

}  // namespace
