// The whole program in memory: start-up, the main prompt, the exit question, shutdown.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/lifecycle.h"
#include "frame/prompts.h"
#include "frame/screen_frame.h"
#include "tests/support/test_support.h"

namespace {


TEST(Spine, StartUpShowsBannerAndStatusThenTheMainPrompt) {
    TempFolder folder;
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    startUp(ps);
    EXPECT_EQ(screenRow(ps.console, 2).substr(1, 22), "VELTHAR VANTOLIX 6.00d");
    EXPECT_EQ(screenRow(ps.console, 25).substr(0, 20), " Importing Index ...");  // the last start-up step shown
    // Keys are scripted before the prompt that reads them. The prompt returns the letter in upper
    // case, so x comes back as 'X', while row 6 still shows the x as typed.
    typeText(rig->terminal, "x");
    drawBanner(ps.console, false);
    EXPECT_EQ(screenRow(ps.console, 25).substr(0, 34), " [Esc] >Exit    [Enter] ><Default>");
    EXPECT_EQ(askDownloadOrView(ps.console), 'X');
    EXPECT_EQ(screenRow(ps.console, 6).substr(0, 58), " Download a new file or view an existing file [D/V]? <V> x");
    EXPECT_EQ(whereY(ps.console), 3);  // the prompt's own "\r\n" on each side
    shutDown(ps);
    EXPECT_FALSE(ps.startFolder.empty());
}

TEST(Spine, EscAtTheMainPromptEndsWithoutTheExitQuestion) {
    TempFolder folder;
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    startUp(ps);
    // Esc is the only key in the script. An exit question would need a second one and show up in
    // readsPastEnd, besides leaving its text on the screen.
    typeText(rig->terminal, "\x1b");
    runMainProgram(ps);
    EXPECT_TRUE(ps.quitRequested);
    EXPECT_FALSE(screenContains(ps.console, "Exit the VANTOLIX program"));
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);
    shutDown(ps);
    // Shutdown must leave all 25 rows blank over the full 80 columns; rows and columns count from
    // 1.
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(screenRow(ps.console, r), std::string(80, ' ')) << r;
    EXPECT_EQ(cellAttr(ps.console, 1, 1), White);
}

TEST(Spine, ExitQuestionKeys) {
    struct Case {
        const char* keys;
        bool ends;
    };
    // Enter takes the default N shown in the prompt, and a key that is no answer, such as q, also
    // stays in the program.
    const Case cases[] = {{"y", true}, {"Y", true}, {"\x1b", true}, {"\r", false}, {"n", false}, {"q", false}};
    for (const Case& k : cases) {
        // A new rig for each case, so that neither the question's text nor a key from the case
        // before can satisfy the checks.
        auto rig = makeTestRig();
        ProgramState& ps = rig->ps();
        // Set beforehand so that the check below proves that staying clears it.
        ps.abortRequested = true;
        typeText(rig->terminal, k.keys);
        EXPECT_EQ(confirmExit(ps), k.ends) << k.keys;
        if (!k.ends) {
            EXPECT_FALSE(ps.abortRequested) << k.keys;
        }
        EXPECT_TRUE(screenContains(ps.console, "Exit the VANTOLIX program [Y/N]? <N> ")) << k.keys;
    }
}

TEST(Spine, NoAtTheExitQuestionStaysInTheProgram) {
    TempFolder folder;
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    startUp(ps);
    // "D" starts a download; Esc at the COM port prompt and Y abort it; then N stays and
    // Esc at the main prompt ends.
    typeText(rig->terminal,
             "d\x1by"
             "n"
             "\x1b");
    // The five keys must last for the whole run: a question more than expected would read past the
    // end of the script.
    runMainProgram(ps);
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);
    EXPECT_TRUE(ps.quitRequested);
    shutDown(ps);
}

TEST(Spine, SettingsAreNotWrittenElsewhereWhenTheStartFolderHasGone) {
    TempFolder folder;
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    startUp(ps);
    ASSERT_TRUE(ps.settings.changed);  // no VANTOLIX.CFG yet: the defaults are to be saved
    // The working folder is still the temporary one, so settings saved under a bare file name
    // would land there; the last check rules that out.
    ps.startFolder = folder.path + "/GONE";
    shutDown(ps);
    EXPECT_TRUE(ps.settings.saveFailed);
    EXPECT_FALSE(std::filesystem::exists(folder.path + "/VANTOLIX.CFG"));
}

TEST(Spine, AbortQuestionYesOrEscAbortsAnyOtherKeyGoesOn) {
    for (const char* key : {"y", "\x1b", "n", "\r"}) {
        auto rig = makeTestRig();
        ProgramState& ps = rig->ps();
        ps.abortRequested = true;
        // Both requests are pending before the question: going on must withdraw both, while y or
        // Esc must keep the abort.
        ps.quitRequested = true;
        typeText(rig->terminal, key);
        confirmAbortDownload(ps);
        bool aborts = key[0] == 'y' || key[0] == '\x1b';
        EXPECT_EQ(ps.abortRequested, aborts) << key;
        if (!aborts) {
            EXPECT_FALSE(ps.quitRequested) << key;
        }
    }
}

}  // namespace
