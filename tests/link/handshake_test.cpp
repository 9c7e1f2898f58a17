// Waking the module and the acknowledge handshake, seen from the module's side.
#include <gtest/gtest.h>

#include <cctype>

#include "console/key_input.h"
#include "link/handshake.h"
#include "link/transfer.h"
#include "frame/wire_bytes.h"
#include "frame/screen_frame.h"
#include "tests/support/link_rig.h"

namespace {

// A module that never answers sees one wake-up ESC and then four ENQ polls.
const Bytes WakeAndFourPolls = {WireEsc, WireEnq, WireEnq, WireEnq, WireEnq};

// The link comes up on a NAK or on noise as well as on a proper answer: a reply shows that
// something is listening, and the first poll is enough.
TEST(EstablishConnection, AnswersThatCountAsListening) {
    for (SimFault fault : {SimFault::None, SimFault::Nak, SimFault::Noise}) {
        auto rig = rigWithModule(3, fault);
        ProgramState& ps = rig->ps();
        establishConnection(ps);
        EXPECT_TRUE(ps.link.up) << simFaultName(fault);
        EXPECT_FALSE(ps.abortRequested);
        // Exactly one wake-up and one poll, so the answer was taken before a second poll was due.
        EXPECT_EQ(moduleOf(*rig).received, (Bytes{WireEsc, WireEnq})) << simFaultName(fault);
        EXPECT_TRUE(screenHas(ps.console, " Establishing Connection [Esc to abort] >>  Connected @ 1200 baud"));
    }
}

TEST(EstablishConnection, SilentModuleGetsFourPollsThenTheError) {
    auto rig = rigWithModule(3, SimFault::Silent);
    ProgramState& ps = rig->ps();
    // By 1500 ms the polls have run out, so this key meets the error message and not the polling
    // loop.
    typeText(rig->terminal, "x", 1500 * Millis);              // ignored after the error
    pressKey(rig->terminal, charKey('\x1b'), 3000 * Millis);  // ends it without a question
    establishConnection(ps);
    EXPECT_EQ(moduleOf(*rig).received, WakeAndFourPolls);
    EXPECT_TRUE(ps.abortRequested);
    // Both flags are set after a silent module: failed tells that no answer came, abortRequested
    // stops the steps that follow.
    EXPECT_TRUE(ps.link.failed);
    EXPECT_FALSE(ps.link.up);
    EXPECT_TRUE(screenHas(ps.console, " *** ERROR *** CONNECTION NOT ESTABLISHED (WFA)"));
    EXPECT_TRUE(screenHas(ps.console, "               Please check your serial cable connection"));
    EXPECT_TRUE(screenHas(ps.console, "               and Velthar Control Module power connection"));
    EXPECT_EQ(screenRow(ps.console, 25), statusRow(StatusContinue));
    // Esc asks for confirmation while polling goes on; once the error is shown there is nothing
    // left to confirm.
    EXPECT_FALSE(screenHas(ps.console, "Abort downloading"));
    EXPECT_GE(ps.clock.virtualMicros, 3000 * Millis);  // the x did not end it
}

TEST(EstablishConnection, EscThenNoResumesWithTheSameTurnCount) {
    auto rig = rigWithModule(3, SimFault::Silent);
    ProgramState& ps = rig->ps();
    // This Esc interrupts the polling and the N sends it back to work. The second Esc, at 5000 ms,
    // ends the wait after the error.
    pressKey(rig->terminal, charKey('\x1b'), 500 * Millis);
    typeText(rig->terminal, "N");
    pressKey(rig->terminal, charKey('\x1b'), 5000 * Millis);
    establishConnection(ps);
    EXPECT_TRUE(screenHas(ps.console, " Abort downloading [Y/N]? <N> N"));
    EXPECT_TRUE(screenHas(ps.console, " *** ERROR *** CONNECTION NOT ESTABLISHED (WFA)"));
    // Counting from the Esc again would have sent two more polls (at turns 805 and 1006).
    EXPECT_EQ(moduleOf(*rig).received, WakeAndFourPolls);
}

// A confirmed Esc sets abortRequested and leaves failed clear, so a user's choice is not reported
// as a bad connection.
TEST(EstablishConnection, EscThenYesAbortsThePolling) {
    auto rig = rigWithModule(3, SimFault::Silent);
    ProgramState& ps = rig->ps();
    pressKey(rig->terminal, charKey('\x1b'), 500 * Millis);  // the wake-up pause, then 300 turns
    typeText(rig->terminal, "Y");
    establishConnection(ps);
    EXPECT_TRUE(ps.abortRequested);
    EXPECT_FALSE(ps.link.failed);
    EXPECT_FALSE(screenHas(ps.console, "CONNECTION NOT ESTABLISHED"));
    // Polls are 201 turns apart, so at about turn 300 those of turns 1 and 202 have gone out, and
    // the one due at turn 403 must not follow.
    EXPECT_EQ(moduleOf(*rig).received, (Bytes{WireEsc, WireEnq, WireEnq}));
}

TEST(EstablishConnection, BusyLineIsWaitedOutBeforeTheWakeUp) {
    auto rig = rigWithModule(3, SimFault::Busy);
    ProgramState& ps = rig->ps();
    flushInput(ps.port, ps.console);  // start-up looks at the port: the module starts sending
    // Gives the module time to put bytes on the line, so that establishConnection finds it busy.
    sleepMillis(ps.clock, 100);
    establishConnection(ps);
    EXPECT_TRUE(ps.link.up);  // woken only once it had finished (it ignores polls until then)
    std::string row = rowWith(ps.console, " VCM busy ... Please wait ");
    // rfind from position 0 tests that the row begins with this text. At least three dots must
    // have been printed.
    ASSERT_EQ(row.rfind(" VCM busy ... Please wait ...", 0), 0u) << row;
    EXPECT_NE(row.find("... Connected @ 1200 baud"), std::string::npos) << row;
    // No poll was sent while the line was busy: the module got the wake-up and a single ENQ
    // afterwards.
    EXPECT_EQ(moduleOf(*rig).received, (Bytes{WireEsc, WireEnq}));
}

TEST(EstablishConnection, EscDuringTheBusyWaitDoesNotWakeTheModule) {
    auto rig = rigWithModule(3, SimFault::Busy);
    ProgramState& ps = rig->ps();
    flushInput(ps.port, ps.console);
    sleepMillis(ps.clock, 100);
    // Falls inside the busy wait, before the wake-up ESC has been sent.
    pressKey(rig->terminal, charKey('\x1b'), 1000 * Millis);
    establishConnection(ps);
    EXPECT_TRUE(ps.abortRequested);
    EXPECT_TRUE(moduleOf(*rig).received.empty());
    // This Esc takes effect without a question, unlike one pressed during the polling.
    EXPECT_FALSE(screenHas(ps.console, "Abort downloading"));
}

// With link.up false the command is refused before anything reaches the port, and the refusal is
// not counted as an abort.
TEST(SendCommand, NothingIsSentWhileTheLinkIsDown) {
    auto rig = rigWithModule(3);
    ProgramState& ps = rig->ps();
    EXPECT_FALSE(sendCommand(ps, CommandHeader));
    EXPECT_TRUE(moduleOf(*rig).received.empty());
    EXPECT_FALSE(ps.abortRequested);
}

TEST(SendCommand, WaitForTheFirstReplyByteIsBounded) {
    auto rig = rigWithModule(3, SimFault::Silent);
    ProgramState& ps = rig->ps();
    ps.link.up = true;
    setWindow(ps.console, 1, 25, 80, 25);
    EXPECT_FALSE(sendCommand(ps, CommandHeader));
    EXPECT_EQ(moduleOf(*rig).received, Bytes{CommandHeader});
    // Silence after a command means a lost link, not an abort: failed is set, link.up is cleared
    // and abortRequested stays false.
    EXPECT_EQ(linkOutcome(ps), LinkOutcome::Lost);
    EXPECT_FALSE(ps.abortRequested);
    EXPECT_TRUE(ps.link.failed);
    EXPECT_FALSE(ps.link.up);
    // Each turn of the wait costs 1 ms of virtual time. The exact match shows that the wait ends
    // at the limit and that nothing else spent time.
    EXPECT_EQ(ps.clock.virtualMicros, LinkIdleTurns * Millis);
}

TEST(SendCommand, EscWhileWaitingStopsTheModule) {
    auto rig = rigWithModule(3, SimFault::Silent);
    ProgramState& ps = rig->ps();
    ps.link.up = true;
    pressKey(rig->terminal, charKey('\x1b'), 50 * Millis);
    EXPECT_FALSE(sendCommand(ps, CommandHistoryBlock));
    // The module may already be preparing its reply, so an Esc sends SYN to stop it. No Y was
    // typed: here Esc is not confirmed.
    EXPECT_EQ(moduleOf(*rig).received, (Bytes{CommandHistoryBlock, WireSyn}));
    EXPECT_TRUE(ps.abortRequested);
    EXPECT_FALSE(ps.link.failed);
}

TEST(SendCommand, DropsStaleInputAndTakesTheFirstReplyByte) {
    auto rig = rigWithModule(3);
    ProgramState& ps = rig->ps();
    ps.link.up = true;
    // These bytes are waiting before the command goes out. If they were not dropped, the 's' would
    // pass for the first byte of the reply.
    queueFromModule(*rig, "stale");
    EXPECT_TRUE(sendCommand(ps, CommandHeader));
    // The header's own first byte went; its digits follow.
    sleepMillis(ps.clock, 20);
    // Checked first, so that takeByte has a byte to take.
    ASSERT_TRUE(byteWaiting(ps.port, ps.console));
    // A hexadecimal digit shows that the reply's opening byte was already consumed; had the stale
    // text been kept, a 't' would come next.
    EXPECT_TRUE(std::isxdigit(takeByte(ps.port)));
    EXPECT_EQ(moduleOf(*rig).received, Bytes{CommandHeader});
}

TEST(BreakConnection, PollsWithEscUnlessAborted) {
    auto rig = rigWithModule(3);
    ProgramState& ps = rig->ps();
    breakConnection(ps, BreakWait::ForTheModule);
    // The link was down at the start. The closing ESC is sent as a poll, and the module's answer
    // to it sets link.up.
    EXPECT_TRUE(ps.link.up);
    EXPECT_TRUE(screenHas(ps.console, " Breaking Connection"));
    EXPECT_EQ(moduleOf(*rig).received, Bytes{WireEsc});

    // After an abort nothing is sent and the link is simply marked down, even though the caller
    // asked to wait for the module.
    auto aborted = rigWithModule(3);
    aborted->ps().abortRequested = true;
    aborted->ps().link.up = true;
    breakConnection(aborted->ps(), BreakWait::ForTheModule);
    EXPECT_FALSE(aborted->ps().link.up);
    EXPECT_TRUE(moduleOf(*aborted).received.empty());

    // A download that ended without its files breaks at once: the module is not polled.
    auto ended = rigWithModule(3);
    ended->ps().link.up = true;
    breakConnection(ended->ps(), BreakWait::None);
    EXPECT_FALSE(ended->ps().link.up);
    EXPECT_TRUE(screenHas(ended->ps().console, " Breaking Connection"));
    EXPECT_TRUE(moduleOf(*ended).received.empty());
}

}  // namespace

namespace {

TEST(WaitForAckAfterFailure, KeysTypedAheadDoNotHoldEscBack) {
    auto rig = rigWithModule(3, SimFault::Silent);
    ProgramState& ps = rig->ps();
    const std::int64_t typedAt = 2000 * Millis;  // well after the 800-turn failure
    // All forty keys and the Esc become ready at the same moment, with the Esc last in the queue.
    for (int i = 0; i < 40; ++i) pressKey(rig->terminal, charKey('x'), typedAt);
    pressKey(rig->terminal, charKey('\x1b'), typedAt);
    waitForAck(ps, WireEnq);
    EXPECT_TRUE(ps.link.failed);
    EXPECT_TRUE(ps.abortRequested);
    EXPECT_TRUE(rig->terminal.script.empty());
    // Taking one key in each 500 ms turn would need 20 s to reach the Esc, so the loop has to
    // empty the queue within a turn.
    EXPECT_LT(ps.clock.virtualMicros, typedAt + 1000 * Millis);  // one 500 ms turn, not forty
}

}  // namespace

namespace {

// Shift+F6 is 0, 89 ("Y"): pressed while a loop polls the line it is taken whole, so its
// second code is not left to answer the next question.
TEST(PollingLoops, AnExtendedKeyIsTakenWhole) {
    // Each row runs one polling loop and tells whether it ended normally. The lambdas capture
    // nothing, so they fit a plain function pointer and get the rig as an argument.
    const struct {
        const char* name;
        SimFault fault;
        bool (*run)(TestRig& rig);  // true when the loop ended as it does without the key
    } cases[] = {
        {"busy wait and acknowledge", SimFault::Busy,
         [](TestRig& rig) {
             // Asking for the busy text as well proves that the busy wait really ran and that the
             // key was met there.
             establishConnection(rig.ps());
             return rig.ps().link.up && screenHas(rig.console(), "VCM busy");
         }},
        {"acknowledge", SimFault::None,
         [](TestRig& rig) {
             establishConnection(rig.ps());
             return rig.ps().link.up;
         }},
        {"type query", SimFault::None,
         [](TestRig& rig) {
             // The later steps need a link, and setting the flag avoids a handshake that would
             // take the key first.
             rig.ps().link.up = true;
             return queryModuleType(rig.ps()) == 3;
         }},
        {"first reply byte of a command", SimFault::None,
         [](TestRig& rig) {
             rig.ps().link.up = true;
             return sendCommand(rig.ps(), CommandHeader);
         }},
        {"block", SimFault::None,
         [](TestRig& rig) {
             rig.ps().link.up = true;
             sendCommand(rig.ps(), CommandHeader);
             // A second key, because sendCommand has already taken the first; this one is there
             // for receiveBlock to read.
             pressKey(rig.terminal, namedKey(NamedKey::F6, true));
             receiveBlock(rig.ps(), true);
             return rig.ps().link.replyComplete && !rig.ps().abortRequested;
         }},
    };
    for (const auto& c : cases) {
        auto rig = rigWithModule(3, c.fault);
        // Queued before the loop starts, so the key is already waiting at the first look at the
        // keyboard.
        pressKey(rig->terminal, namedKey(NamedKey::F6, true));
        EXPECT_TRUE(c.run(*rig)) << c.name;
        EXPECT_TRUE(rig->terminal.script.empty()) << c.name;  // the key was read
        // -1 means that no second code is being held back. A leftover 89 would be read as a "Y" by
        // the next question.
        EXPECT_EQ(rig->console().pendingKeyCode, -1) << c.name;
        EXPECT_FALSE(keyAvailable(rig->console())) << c.name;
    }
}

}  // namespace
