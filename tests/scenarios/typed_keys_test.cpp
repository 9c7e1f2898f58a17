// Keys typed while the program is busy (polling the line, pausing) answer no question the
// program has not asked yet, and keys typed at human speed stay the keys they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/download_flow.h"
#include "app/lifecycle.h"
#include "tests/support/test_support.h"

namespace {

constexpr const char* Dialogue = DownloadDialogueKeys;
constexpr std::int64_t Ms = 1000;
constexpr std::int64_t Second = 1000000;
const std::string OldHistoryFile = "OLD OWNER\r\n01/02/07\r\nH-0\r\nC12345\r\n";

std::unique_ptr<TestRig> startWithModule(bool paced) {
    auto rig = makeTestRig();
    SimOptions options;
    options.kind = 3;
    options.paced = paced;
    options.seed = 7;
    attachSimulatedModule(*rig, options);
    startUp(rig->ps());
    return rig;
}

// The row of the screen at the watched key wait that holds `text`, or "".
std::string rowAtWaitWith(const MemoryTerminal& t, const std::string& text) {
    for (int row = 1; row <= ScreenRows; ++row) {
        std::string r = screenRowAtWait(t, row);
        if (r.find(text) != std::string::npos) return r;
    }
    return "";
}

std::string trimmedRight(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// Shift+F6 gives 0 and 89 ("Y"), Alt+2 0 and 121 ("y"), Down 224 and 80 ("P"): while
// the line is polled the key is taken whole, so its second code cannot answer the
// overwrite question that comes after the download.
TEST(TypedKeys, AnExtendedKeyDuringTheDownloadLeavesTheOverwriteQuestionWaiting) {
    const struct {
        const char* name;
        KeyEvent key;
    } cases[] = {
        {"Shift+F6", namedKey(NamedKey::F6, true)},
        {"Alt+2", altKey('2')},
        {"Down", namedKey(NamedKey::Down)},
    };
    for (const auto& k : cases) {
        TempFolder folder;
        writeFileBytes("C12345.HIS", OldHistoryFile);
        auto rig = startWithModule(true);
        ProgramState& ps = rig->ps();
        typeText(rig->terminal, Dialogue);
        const std::int64_t pressedAt = ps.clock.virtualMicros + 30 * Second;  // mid-history
        pressKey(rig->terminal, k.key, pressedAt);
        watchKeyWaitFrom(rig->terminal, pressedAt);
        // Much later: N at the question, Esc at the alternate name (nothing is saved), and
        // once the connection is broken, N at "View this file now".
        answerKey(rig->terminal, charKey('n'), pressedAt + 900 * Second);
        answerKey(rig->terminal, namedKey(NamedKey::Esc));
        pressKey(rig->terminal, charKey('n'), pressedAt + 1800 * Second);
        runDownload(ps);
        EXPECT_EQ(rig->terminal.readsPastEnd, 0) << k.name;
        ASSERT_TRUE(rig->terminal.waitSeen) << k.name;
        EXPECT_GE(rig->terminal.waitSeenAtMicros, pressedAt + 100 * Second) << k.name;  // after the transfer
        EXPECT_EQ(trimmedRight(rowAtWaitWith(rig->terminal, "EXISTS, OVERWRITE")),
                  " *** WARNING *** C12345.HIS EXISTS, OVERWRITE [Y/N]? <N>")
            << k.name;
        EXPECT_EQ(rowAtWaitWith(rig->terminal, "alternate name"), "") << k.name;
        EXPECT_TRUE(readFileBytes("C12345.HIS") == OldHistoryFile) << k.name << ": the old file was replaced";
        EXPECT_TRUE(screenContains(ps.console, "Enter alternate name for existing file (C12345.HIS)")) << k.name;
    }
}

// Ctrl+J (a line feed) and Tab typed into the owner's name are refused at the prompt: the
// download file keeps its four header lines and the index its one line per download.
TEST(TypedKeys, ControlCharactersTypedIntoTheDialogueReachNoFile) {
    TempFolder folder;
    auto rig = startWithModule(false);
    ProgramState& ps = rig->ps();
    typeText(rig->terminal, "\r\r\rsmith");
    pressKey(rig->terminal, ctrlKey('j'));
    pressKey(rig->terminal, namedKey(NamedKey::Tab));
    typeText(rig->terminal, " j\rh-1\rc12345\r");
    pressKey(rig->terminal, charKey('n'), ps.clock.virtualMicros + 1800 * Second);  // View this file now
    runDownload(ps);
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);
    EXPECT_EQ(rig->terminal.bells, 2);
    const std::string header = "SMITH J\r\n03/07/08\r\nH-1\r\nC12345\r\n";
    EXPECT_EQ(readFileBytes("C12345.HIS").substr(0, header.size()), header);
    shutDown(ps);
    EXPECT_EQ(readFileBytes(folder.path + "/VANTOLIX.IND"), "C12345,HIS,03/07/08,SMITH J,H-1\r\n");
}

// Esc and a key typed a moment after it, both while the program pauses after waking the
// module (200 ms), stay two keys: the Esc asks whether to abort and the key answers. Read
// together after the pause, they would be Alt with that key, which the polling drops.
TEST(TypedKeys, EscAndAnAnswerTypedDuringAPauseStayTwoKeys) {
    for (char answer : {'y', 'n'}) {
        TempFolder folder;
        auto rig = startWithModule(false);
        ProgramState& ps = rig->ps();
        typeText(rig->terminal, Dialogue);
        const std::int64_t wakeUp = ps.clock.virtualMicros;  // the dialogue takes no time
        typeBytes(rig->terminal, "\x1b", wakeUp + 50 * Ms);
        typeBytes(rig->terminal, std::string(1, answer), wakeUp + 150 * Ms);
        if (answer == 'n') pressKey(rig->terminal, charKey('n'), wakeUp + 1800 * Second);  // View this file now
        runDownload(ps);
        EXPECT_EQ(rig->terminal.readsPastEnd, 0) << answer;
        // Y aborts before anything is fetched; N lets the download go on to its file.
        if (answer == 'y') {
            EXPECT_TRUE(screenContains(ps.console, " Abort downloading [Y/N]? <N> y"));
        }
        EXPECT_EQ(std::filesystem::exists("C12345.HIS"), answer == 'n') << answer;
        EXPECT_TRUE(ps.console.typedAhead.empty()) << answer;
    }
}

}  // namespace

namespace {

// One download of C12345 over an earlier one, unpaced; `pauseKeys` are pressed at
// `pressedAt` (none when it is -1). The user answers N, Esc at the alternate name (or any
// key at a notice), and N at "View this file now". The clock time of the first key wait
// after the dialogue, and the screen shown then.
struct PauseRun {
    std::int64_t firstWaitAt = 0;
    std::string questionRow, notice;
    bool nameAsked = false;
    std::string fileAfter;
    int readsPastEnd = 0;
};

PauseRun downloadWithKeysAt(SimFault fault, const std::vector<KeyEvent>& pauseKeys, std::int64_t pressedAt) {
    TempFolder folder;
    writeFileBytes("C12345.HIS", OldHistoryFile);
    auto rig = makeTestRig();
    SimOptions options;
    options.kind = 3;
    options.paced = false;
    options.seed = 7;
    options.fault = fault;
    attachSimulatedModule(*rig, options);
    startUp(rig->ps());
    ProgramState& ps = rig->ps();
    typeText(rig->terminal, Dialogue);
    watchKeyWaitFrom(rig->terminal, ps.clock.virtualMicros + 1);
    if (pressedAt >= 0)
        for (const KeyEvent& key : pauseKeys) pressKey(rig->terminal, key, pressedAt);
    answerKey(rig->terminal, charKey('n'));
    answerKey(rig->terminal, namedKey(NamedKey::Esc));
    answerKey(rig->terminal, charKey('n'));
    runDownload(ps);
    PauseRun run;
    run.firstWaitAt = rig->terminal.waitSeenAtMicros;
    run.questionRow = trimmedRight(rowAtWaitWith(rig->terminal, "EXISTS, OVERWRITE"));
    run.notice = trimmedRight(rowAtWaitWith(rig->terminal, "DOWNLOAD PROCESS INTERRUPTED"));
    run.nameAsked = !rowAtWaitWith(rig->terminal, "alternate name").empty();
    run.fileAfter = readFileBytes("C12345.HIS");
    run.readsPastEnd = rig->terminal.readsPastEnd;
    return run;
}

}  // namespace

// Keys typed while "DOWNLOAD COMPLETED" (or the bad-data verdict) pauses on the status line
// answer nothing: the question that can replace or rename the old file, and the notice
// that Alt+J overrides, each wait for a key pressed after they show.
TEST(TypedKeys, KeysTypedDuringTheResultPauseAnswerNoQuestion) {
    const KeyEvent enter = charKey('\r');
    const struct {
        const char* name;
        SimFault fault;
        std::vector<KeyEvent> keys;
    } cases[] = {
        {"Y", SimFault::None, {charKey('y')}},
        {"Enter and a name", SimFault::None, {enter, charKey('s'), charKey('a'), charKey('v'), charKey('e'), enter}},
        {"N and Y", SimFault::None, {charKey('n'), charKey('y')}},
        {"Alt+J at bad data", SimFault::BadCrc, {altKey('j')}},
    };
    for (const auto& k : cases) {
        const PauseRun untouched = downloadWithKeysAt(k.fault, {}, -1);
        ASSERT_GT(untouched.firstWaitAt, 2 * Second) << k.name;
        // Half a second into the pause before the first question.
        const PauseRun run = downloadWithKeysAt(k.fault, k.keys, untouched.firstWaitAt - 1500 * Ms);
        EXPECT_EQ(run.readsPastEnd, 0) << k.name;
        EXPECT_EQ(run.firstWaitAt, untouched.firstWaitAt) << k.name;
        EXPECT_FALSE(run.nameAsked) << k.name;
        if (k.fault == SimFault::None) {
            EXPECT_EQ(run.questionRow, " *** WARNING *** C12345.HIS EXISTS, OVERWRITE [Y/N]? <N>") << k.name;
        } else {
            EXPECT_EQ(run.notice, " *** ERROR *** DOWNLOAD PROCESS INTERRUPTED!") << k.name;
        }
        EXPECT_TRUE(run.fileAfter == OldHistoryFile) << k.name << ": the old file was replaced";
        EXPECT_FALSE(std::filesystem::exists("SAVE")) << k.name;
    }
}
