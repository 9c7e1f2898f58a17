// Whole downloads against the simulated module: the bytes in the order the module sees
// them, the decoded images, and the result on the status row for each kind of trouble.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "link/download_sequence.h"
#include "link/handshake.h"
#include "frame/wire_bytes.h"
#include "frame/screen_frame.h"
#include "tests/support/link_rig.h"

namespace {

// Everything the module receives in a clean kind 3 download. ESC and the first ENQ come from
// establishConnection; the sequence then sends ENQ, a SOH poll and DLE to ask for the type, and a
// SOH poll before each command. The last ESC comes from breakConnection.
const Bytes Kind3Exchange = {
    WireEsc, WireEnq, WireEnq, WireSoh, WireDle, WireSoh, CommandHeader, WireSoh, CommandHistoryBlock, WireEsc};
// Kind 2 differs after the type query: ESC and ENQ go out once more before the header is asked
// for. Two commands, for words and for records, then take the place of the history command.
const Bytes Kind2Exchange = {WireEsc,
                             WireEnq,
                             WireEnq,
                             WireSoh,
                             WireDle,
                             WireEsc,
                             WireEnq,
                             WireSoh,
                             CommandHeader,
                             WireSoh,
                             CommandWordBlock,
                             WireSoh,
                             CommandRecordBlock,
                             WireEsc};

// In a text attribute the high four bits are the background and the low four the foreground.
constexpr std::uint8_t StatusNoticeAttr = (LightGrey << 4) | Yellow;

// Rows 5 to 24 are the work window; row 25 is left out because the status row may hold a result.
bool workWindowBlank(const Console& c) {
    for (int row = 5; row <= 24; ++row)
        if (screenRow(c, row).find_first_not_of(' ') != std::string::npos) return false;
    return true;
}

// What the download flow does around the sequence, without the files. True when the
// sequence left the work window cleared.
bool downloadOnce(ProgramState& ps) {
    setWindow(ps.console, 1, 5, 80, 24);
    // Gives the sequence something to clear; without it a blank window would prove nothing.
    printText(ps.console, "work window text");
    establishConnection(ps);
    // The sequence runs under the same condition as in real use: the link came up and nobody
    // aborted.
    if (ps.link.up && !ps.abortRequested) downloadSequence(ps);
    // Taken before breakConnection, which prints a message of its own.
    bool cleared = workWindowBlank(ps.console);
    breakConnection(ps, BreakWait::ForTheModule);
    return cleared;
}

// Compares n raw bytes; the callers pass the size of the module's array, so the whole image is
// checked.
bool sameBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) { return std::memcmp(a, b, n) == 0; }

TEST(DownloadSequence, Kind3CleanTransfer) {
    auto rig = rigWithModule(3);
    ProgramState& ps = rig->ps();
    EXPECT_TRUE(downloadOnce(ps));
    const SimMemory& memory = moduleOf(*rig).memory;
    // The whole exchange is compared in order, so a byte too many, such as a repeated poll, fails
    // as surely as a missing one.
    EXPECT_EQ(moduleOf(*rig).received, Kind3Exchange);
    EXPECT_EQ(ps.link.moduleKind, 3);
    EXPECT_TRUE(ps.link.dataValid);
    EXPECT_FALSE(ps.abortRequested);
    EXPECT_EQ(ps.download.typeCode, memory.typeReply[0]);
    // The version arrives low byte first: reply bytes 0x34 and 0x12 give 52 + 256 * 18 = 4660.
    EXPECT_EQ(ps.download.firmwareVersion, memory.typeReply[1] + 256 * memory.typeReply[2]);
    EXPECT_EQ(ps.download.modelBits, memory.typeReply[3]);
    EXPECT_TRUE(sameBytes(ps.download.HeaderBlock, memory.header, sizeof memory.header));
    EXPECT_TRUE(sameBytes(ps.download.HistoryBlock, memory.history, sizeof memory.history));
    EXPECT_EQ(screenRow(ps.console, 25), statusRow("DOWNLOAD COMPLETED"));
    EXPECT_EQ(cellAttr(ps.console, 2, 25), StatusNoticeAttr);
    EXPECT_EQ(rig->terminal.bells, 0);
}

TEST(DownloadSequence, Kind2FetchesHeaderWordsAndRecords) {
    auto rig = rigWithModule(2);
    ProgramState& ps = rig->ps();
    downloadOnce(ps);
    const SimMemory& memory = moduleOf(*rig).memory;
    EXPECT_EQ(moduleOf(*rig).received, Kind2Exchange);
    EXPECT_EQ(ps.link.moduleKind, 2);
    EXPECT_TRUE(ps.link.dataValid);
    EXPECT_TRUE(sameBytes(ps.download.HeaderBlock, memory.header, sizeof memory.header));
    EXPECT_TRUE(sameBytes(ps.download.RecordBlock, memory.records, sizeof memory.records));
    // Words are compared as values and not with memcmp, so the result does not depend on how
    // either side stores them. The index is printed on a failure.
    for (int k = 0; k < 64; ++k) EXPECT_EQ(ps.download.WordBlock[k], memory.words[k]) << k;
    EXPECT_EQ(screenRow(ps.console, 25), statusRow("DOWNLOAD COMPLETED"));
    EXPECT_EQ(rig->terminal.bells, 0);
}

// One fault of the simulated module, the module kind it is tried on, and whether the data must
// still count as valid.
struct FaultCase {
    int kind;
    SimFault fault;
    bool valid;
};

// Replies that arrive whole but are wrong or malformed: the download runs to its end.
TEST(DownloadSequence, CheckFailuresEndInBadData) {
    // Lower-case digits are accepted for both kinds. A wrong CRC or check byte, an odd number of
    // digits and an overlong reply each make the data invalid.
    const FaultCase cases[] = {
        {3, SimFault::LowerCase, true},    {2, SimFault::LowerCase, true},  {3, SimFault::BadCrc, false},
        {2, SimFault::BadChecksum, false}, {3, SimFault::OddDigits, false}, {3, SimFault::Overlong, false},
    };
    for (const FaultCase& t : cases) {
        auto rig = rigWithModule(t.kind, t.fault);
        ProgramState& ps = rig->ps();
        downloadOnce(ps);
        const char* name = simFaultName(t.fault);
        // Bad data is not an abort: the flag stays clear and the verdict is given through
        // dataValid and the status row.
        EXPECT_FALSE(ps.abortRequested) << name;
        EXPECT_EQ(ps.link.dataValid, t.valid) << name;
        EXPECT_EQ(screenRow(ps.console, 25),
                  statusRow(t.valid ? "DOWNLOAD COMPLETED" : "DOWNLOAD ERROR  *** BAD DATA ***"))
            << name;
        EXPECT_EQ(rig->terminal.bells, t.valid ? 0 : 1) << name;  // completed without a beep, then the alert
        // Even after a failed check the module gets the full exchange with its closing ESC, so no
        // step is skipped or repeated.
        EXPECT_EQ(moduleOf(*rig).received, t.kind == 3 ? Kind3Exchange : Kind2Exchange) << name;
    }
}

TEST(DownloadSequence, EscDuringTheHistoryBlockStopsIt) {
    auto rig = rigWithModule(3);
    ProgramState& ps = rig->ps();
    pressKey(rig->terminal, charKey('\x1b'), 30000 * Millis);  // the history takes over two minutes
    downloadOnce(ps);
    // The first nine bytes of the clean exchange, without the closing ESC. The stop request SYN
    // takes its place.
    Bytes expected(Kind3Exchange.begin(), Kind3Exchange.end() - 1);
    expected.push_back(WireSyn);  // and no break: the download was aborted
    EXPECT_EQ(moduleOf(*rig).received, expected);
    EXPECT_TRUE(ps.abortRequested);
    EXPECT_EQ(screenRow(ps.console, 25), statusRow("DOWNLOAD ABORTED"));
    EXPECT_EQ(rig->terminal.bells, 1);
    // The key comes at 30 s of virtual time, so the stop must take less than 10 s instead of
    // waiting for the rest of the block.
    EXPECT_LT(ps.clock.virtualMicros, 40000 * Millis);
}

TEST(DownloadSequence, StallInMidBlockFailsTheConnection) {
    auto rig = rigWithModule(3, SimFault::Stall);
    ProgramState& ps = rig->ps();
    EXPECT_TRUE(downloadOnce(ps));
    // A stall is told apart from a user's Esc by the outcome Lost and a clear abort flag, although
    // both show DOWNLOAD ABORTED on the status row.
    EXPECT_EQ(linkOutcome(ps, true), LinkOutcome::Lost);
    EXPECT_FALSE(ps.abortRequested);
    EXPECT_EQ(screenRow(ps.console, 25), statusRow("DOWNLOAD ABORTED"));
    // The history command is the last byte sent: after a lost connection neither SYN nor a closing
    // ESC follows.
    Bytes expected(Kind3Exchange.begin(), Kind3Exchange.end() - 1);
    EXPECT_EQ(moduleOf(*rig).received, expected);
}

// What each step tells of the download, for each kind of trouble: the connection, then
// the sequence (not run when the connection did not come up).
TEST(DownloadSequence, EachStepReturnsWhatCameOfItAndWhy) {
    struct Case {
        const char* name;
        int kind;
        SimFault fault;
        std::int64_t escAt;  // 0: no key
        LinkOutcome connected, downloaded;
    };
    // The keys at 60 s come long after the polls have run out, so they answer the wait after the
    // error and the outcome stays NoAnswer. The key at 30 s falls inside a running block and gives
    // StoppedByUser.
    const Case cases[] = {
        {"clean kind 3", 3, SimFault::None, 0, LinkOutcome::Done, LinkOutcome::Done},
        {"clean kind 2", 2, SimFault::None, 0, LinkOutcome::Done, LinkOutcome::Done},
        {"bad CRC", 3, SimFault::BadCrc, 0, LinkOutcome::Done, LinkOutcome::BadData},
        {"bad check byte", 2, SimFault::BadChecksum, 0, LinkOutcome::Done, LinkOutcome::BadData},
        {"stall in a block", 3, SimFault::Stall, 0, LinkOutcome::Done, LinkOutcome::Lost},
        {"silent after the header", 3, SimFault::UnplugAfterHeader, 60000 * Millis, LinkOutcome::Done,
         LinkOutcome::NoAnswer},
        {"Esc in the history block", 3, SimFault::None, 30000 * Millis, LinkOutcome::Done, LinkOutcome::StoppedByUser},
        {"silent module, then Esc", 3, SimFault::Silent, 60000 * Millis, LinkOutcome::NoAnswer, LinkOutcome::NoAnswer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto rig = rigWithModule(c.kind, c.fault);
        ProgramState& ps = rig->ps();
        if (c.escAt > 0) pressKey(rig->terminal, charKey('\x1b'), c.escAt);
        const LinkOutcome connected = establishConnection(ps);
        // Outcomes are compared by name so that a failure prints words; making one side a
        // std::string compares the text and not two pointers.
        EXPECT_EQ(linkOutcomeName(connected), std::string(linkOutcomeName(c.connected)));
        // Without a connection the sequence must not run, so the second outcome of such a row is
        // not compared.
        if (connected != LinkOutcome::Done) continue;
        EXPECT_EQ(linkOutcomeName(downloadSequence(ps)), std::string(linkOutcomeName(c.downloaded)));
    }
}

// The module falls silent between blocks: while the program waits for Esc the reason and
// its advice stand in the work window under the connection line, and after Esc the
// sequence ends at once, without calling it an abort on the status row.
TEST(DownloadSequence, ModuleUnpluggedAfterTheHeader) {
    auto rig = rigWithModule(3, SimFault::UnplugAfterHeader);
    ProgramState& ps = rig->ps();
    // All times in this test are on the virtual clock, so a minute of waiting costs no real time.
    const std::int64_t escAt = 60000 * Millis;
    // A key that is not Esc is read and dropped: its read shows what the user sees then.
    pressKey(rig->terminal, charKey('x'), escAt - 1000 * Millis);
    pressKey(rig->terminal, charKey('\x1b'), escAt);  // at "[Esc] >Continue"
    downloadOnce(ps);
    // The header arrives, then the SOH poll before the history command gets no answer. It is sent
    // four times in all and the command itself is never sent.
    Bytes expected = {WireEsc,       WireEnq, WireEnq, WireSoh, WireDle, WireSoh,
                      CommandHeader, WireSoh, WireSoh, WireSoh, WireSoh};
    EXPECT_EQ(moduleOf(*rig).received, expected);
    // The flag is set here although the module caused the end, so the flag alone does not tell who
    // stopped the download.
    EXPECT_TRUE(ps.abortRequested);
    EXPECT_TRUE(rig->terminal.script.empty());
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);
    // Asserted first because the next line takes element 0, the screen as it stood when the first
    // key was waited for.
    ASSERT_GE(rig->terminal.shownAtKeyWaits.size(), 1u);
    const std::string& waiting = rig->terminal.shownAtKeyWaits[0];
    // Builds one full screen row: a line break, the text and blanks up to column 80. The text must
    // not be longer than 80, as the unsigned subtraction would wrap round.
    auto row = [](std::string text) { return "\n" + text.append(80 - text.size(), ' '); };
    // Both rows are searched for as one string, so the advice must stand directly under the
    // reason.
    const std::string reasonAndAdvice = row(" *** ERROR *** CONNECTION NOT ESTABLISHED (WFA)") +
                                        row("               Please check your serial cable connection");
    EXPECT_NE(waiting.find(reasonAndAdvice), std::string::npos) << waiting;
    EXPECT_NE(waiting.find("\n [Esc] >Continue"), std::string::npos) << waiting;
    // The earlier text is still there, so the window is not cleared until the wait is over.
    EXPECT_NE(waiting.find("work window text"), std::string::npos) << waiting;
    // After Esc: no abort verdict, no alert, no pause.
    EXPECT_EQ(screenRow(ps.console, 25), statusRow(StatusContinue));
    EXPECT_EQ(rig->terminal.bells, 0);
    EXPECT_LT(ps.clock.virtualMicros, escAt + 1000 * Millis);
}

TEST(DownloadSequence, EscAtThePollBeforeTheTypeQuery) {
    auto rig = rigWithByteSource();
    ProgramState& ps = rig->ps();
    // Set by hand because this test calls the sequence without establishConnection.
    ps.link.up = true;
    // The ACK at 5 ms answers the opening ENQ; the SOH poll after it finds no reply and is still
    // waiting when Esc comes at 100 ms.
    queueFromModule(*rig, std::string(1, static_cast<char>(WireAck)), 5 * Millis);  // answers the ENQ only
    pressKey(rig->terminal, charKey('\x1b'), 100 * Millis);
    // Answers the question whether to abort.
    typeText(rig->terminal, "Y");
    downloadSequence(ps);
    // No DLE follows, so the type was never asked for, which is why the kind below is 0. The extra
    // parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(moduleOf(*rig).received, (Bytes{WireEnq, WireSoh}));
    EXPECT_EQ(ps.link.moduleKind, 0);
    EXPECT_EQ(screenRow(ps.console, 25), statusRow("DOWNLOAD ABORTED"));
    EXPECT_TRUE(workWindowBlank(ps.console));
}

TEST(DownloadSequence, SilentAtTheFirstPollShowsNoResult) {
    auto rig = rigWithByteSource();
    ProgramState& ps = rig->ps();
    ps.link.up = true;
    // A value to watch: the sequence fails at its first poll, before it would set the kind, so 2
    // must still be there afterwards.
    ps.link.moduleKind = 2;
    pressKey(rig->terminal, charKey('\x1b'), 3000 * Millis);
    downloadSequence(ps);
    // Four polls with the same byte and then nothing: a failed poll ends the sequence.
    EXPECT_EQ(moduleOf(*rig).received, (Bytes{WireEnq, WireEnq, WireEnq, WireEnq}));
    EXPECT_TRUE(ps.abortRequested);
    EXPECT_EQ(ps.link.moduleKind, 2);
    EXPECT_EQ(screenRow(ps.console, 25), statusRow(StatusContinue));
    EXPECT_EQ(rig->terminal.bells, 0);
    EXPECT_TRUE(workWindowBlank(ps.console));
}

}  // namespace

TEST(DownloadSequenceImages, APreviousDownloadLeavesNothingBehind) {
    auto rig = rigWithModule(3);
    ProgramState& ps = rig->ps();
    // Kind 3 fetches neither records nor words, so values left here would survive unless the
    // sequence clears both arrays itself. The fill is not zero, so that clearing can be seen.
    std::fill(std::begin(ps.download.RecordBlock), std::end(ps.download.RecordBlock), std::uint8_t{0xAA});
    std::fill(std::begin(ps.download.WordBlock), std::end(ps.download.WordBlock), 0x1234u);
    EXPECT_TRUE(downloadOnce(ps));
    EXPECT_TRUE(std::all_of(std::begin(ps.download.RecordBlock), std::end(ps.download.RecordBlock),
                            [](std::uint8_t b) { return b == 0; }));
    EXPECT_TRUE(std::all_of(std::begin(ps.download.WordBlock), std::end(ps.download.WordBlock),
                            [](std::uint32_t w) { return w == 0; }));
}
