// Playing a trace back from the module's side: what it answers to which command and
// when, where the program leaves the trace, a device that went, and malformed traces.
#include <gtest/gtest.h>

#include "sim/trace_replay.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Far from 0, so that trace times taken for clock times would show up at once.
constexpr std::int64_t Start = 50000000;  // the replay's own clock when a test begins

const char* const Exchange =
    "VANTOLIX-TRACE 1 VANTOLIX 6.00d 2026-12-21 13:05:12 +0000 COM1=/dev/ttyS0 COM2=/dev/ttyS1 args:\n"
    "0.010000 open /dev/ttyS0 1200 8N1 raw\n"
    "0.500000 < \"12\"\n"
    "1.000000 > ESC\n"
    "1.000000 > ENQ\n"
    "1.200000 < ACK\n"
    "2.000000 > SOH DLE\n"
    "2.100000 < DLE \"0351\"\n"
    "2.300000 < SUB\n"
    "2.300100 kind 3 (type reply)\n";

ReplayModule replayOf(const std::string& text, ReplayPacing pacing) {
    std::vector<ReplayEvent> events;
    std::string error;
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has one to
    // return.
    EXPECT_TRUE(parseTraceText(text, events, error)) << error;
    ReplayModule m;
    replayInit(m, std::move(events), pacing, Start);
    return m;
}

void send(ReplayModule& m, const Bytes& bytes, std::int64_t now) {
    replayHostWrite(m, bytes.data(), bytes.size(), now);
}

// Everything due by `now`.
Bytes due(ReplayModule& m, std::int64_t now) {
    Bytes got;
    // Set by each read that returns true. Reading takes the byte out, so a second call returns
    // only what has come due since.
    std::uint8_t b;
    while (replayHostRead(m, now, b)) got.push_back(b);
    return got;
}

// Follows the trace command by command without pacing, so whatever an answer lacks is a matter of
// order and not of time.
TEST(TraceReplay, AnswersEachCommandOnlyAfterTheProgramSentIt) {
    ReplayModule m = replayOf(Exchange, ReplayPacing::None);
    replayContact(m, Start);
    EXPECT_EQ(due(m, Start), Bytes({'1', '2'}));  // sent before any command
    send(m, {27}, Start + 10);
    EXPECT_EQ(due(m, Start + 10), Bytes());  // the trace's ESC had no answer
    send(m, {5}, Start + 20);
    EXPECT_EQ(due(m, Start + 20), Bytes({6}));
    send(m, {1}, Start + 30);  // half of a two-byte line
    EXPECT_EQ(due(m, Start + 30), Bytes());
    send(m, {16}, Start + 40);
    EXPECT_EQ(due(m, Start + 40), Bytes({16, '0', '3', '5', '1', 26}));
    EXPECT_TRUE(m.notices.empty());
    EXPECT_FALSE(replayDeviceGone(m, Start + 50));
}

// The delays one pacing must give, counted from the moment t at which the test sends ESC and ENQ.
struct PacingCase {
    ReplayPacing pacing;
    std::int64_t ackDue;   // after the ENQ, sent at Start
    std::int64_t lastDue;  // of the type reply's SUB, after the DLE sent at Start + 1 s
};

// At 1200 baud with 8N1 a byte takes ten bits, so 120 bytes pass in a second. The division drops
// the fraction and gives 8333.
constexpr std::int64_t ByteMicros = 1000000 / 120;

// Line speed spaces the reply's six bytes as 6000000 / 120 = 50000, not six times the rounded
// 8333, which would be 49998. Recorded takes the gaps of the trace: ENQ at 1.0 to ACK at 1.2 s,
// and DLE at 2.0 to SUB at 2.3 s.
const PacingCase PacingCases[] = {
    {ReplayPacing::None, 0, 1000000},
    {ReplayPacing::Line, ByteMicros, 1000000 + 6000000 / 120},
    {ReplayPacing::Recorded, 200000, 1000000 + 300000},
};

TEST(TraceReplay, PacesAsRecordedAtTheLineSpeedOrAtOnce) {
    for (const PacingCase& c : PacingCases) {
        ReplayModule m = replayOf(Exchange, c.pacing);
        replayContact(m, Start);
        const std::int64_t t = Start + 10000000;  // the first bytes have long gone
        // Empties the queue of the opening "12", so that the next due time is that of the ACK.
        due(m, t);
        send(m, {27, 5}, t);
        EXPECT_EQ(replayNextDue(m), t + c.ackDue) << static_cast<int>(c.pacing);
        // Without pacing the ACK is due at t itself, and a microsecond earlier the command had not
        // been sent.
        if (c.ackDue > 0) {
            EXPECT_EQ(due(m, t + c.ackDue - 1), Bytes());
        }
        EXPECT_EQ(due(m, t + c.ackDue), Bytes({6}));
        send(m, {1, 16}, t + 1000000);
        // The due times are queued in the order of the bytes, so the last one belongs to SUB.
        EXPECT_EQ(m.outgoingDue.back(), t + c.lastDue) << static_cast<int>(c.pacing);
    }
}

TEST(TraceReplay, ACommandTheTraceDidNotHaveIsToldAndTheModuleFallsSilent) {
    ReplayModule m = replayOf(Exchange, ReplayPacing::None);
    replayContact(m, Start);
    due(m, Start);
    send(m, {27}, Start);
    // Sent 1.5 s after Start, which is the time the notice gives: it counts from the start of the
    // replay and not from the clock's zero.
    send(m, {1, 5}, Start + 1500000);
    ASSERT_EQ(m.notices.size(), 1u);
    EXPECT_EQ(m.notices[0],
              "1.500000 s: expected line 5: > ENQ; received > SOH ENQ; the module is silent from here on");
    send(m, {5}, Start + 1600000);
    send(m, {1, 16}, Start + 1700000);
    EXPECT_EQ(due(m, Start + 9000000), Bytes());
    EXPECT_EQ(m.notices.size(), 1u);
}

TEST(TraceReplay, ACtrlCNeitherSideExpectsLeavesTheReplayOnItsTrace) {
    std::string trace = std::string(Exchange) + "2.400000 key Ctrl+C\n2.400001 > ETX\n2.500000 > SOH\n2.600000 < ACK\n";
    ReplayModule m = replayOf(trace, ReplayPacing::None);
    send(m, {27, 3, 5}, Start);  // a Ctrl+C the trace did not have
    EXPECT_EQ(due(m, Start), Bytes({'1', '2', 6}));
    send(m, {1, 16}, Start + 10);
    due(m, Start + 10);
    send(m, {1}, Start + 20);  // the trace's Ctrl+C does not come
    EXPECT_EQ(due(m, Start + 20), Bytes({6}));
    ASSERT_EQ(m.notices.size(), 2u);
    EXPECT_NE(m.notices[0].find("received > ETX (Ctrl+C) that the trace did not have: let pass"), std::string::npos);
    EXPECT_NE(m.notices[1].find("line 12: the trace's Ctrl+C did not come: passed over"), std::string::npos);
    EXPECT_FALSE(m.silent);
}

TEST(TraceReplay, MoreCommandsThanTheTraceHadAreTold) {
    ReplayModule m = replayOf(Exchange, ReplayPacing::None);
    // One write may cover several sent lines of the trace; here it uses up all three.
    send(m, {27, 5, 1, 16}, Start);
    due(m, Start);
    send(m, {1}, Start + 2000000);
    ASSERT_EQ(m.notices.size(), 1u);
    EXPECT_NE(m.notices[0].find("expected nothing (end of the trace); received > SOH"), std::string::npos);
}

TEST(TraceReplay, ADeviceThatWentGoesAfterWhatItSentBeforeIt) {
    std::string trace = std::string(Exchange) +
                        "2.400000 > SOH\n2.500000 < ACK \"0\"\n2.600000 gone /dev/ttyS0 errno 5 (Input/output error)\n";
    ReplayModule m = replayOf(trace, ReplayPacing::Recorded);
    replayContact(m, Start);
    send(m, {27, 5, 1, 16, 1}, Start);
    // The first answer is due only now and nothing has been read yet, so the device must still
    // count as present.
    EXPECT_FALSE(replayDeviceGone(m, Start + 200000));  // the ACK is still to go
    // The recorded loss comes 0.2 s after the last command and has long passed, yet all eleven
    // bytes can still be read; only then is the device gone.
    EXPECT_EQ(due(m, Start + 10000000), Bytes({'1', '2', 6, 16, '0', '3', '5', '1', 26, 6, '0'}));
    EXPECT_TRUE(replayDeviceGone(m, Start + 10000000));
}

struct BadTrace {
    const char* text;
    const char* error;
};

const BadTrace BadTraces[] = {
    {"", "line 1: expected the header line"},
    {"0.100000 > ENQ\n", "line 1: expected the header line (VANTOLIX-TRACE 1 ...) before the first event"},
    {"VANTOLIX-TRACE 1 x\n2.000000 > ENQ\n1.000000 < ACK\n",
     "line 3: expected a time not before 2.000000, found 1.000000"},
    {"VANTOLIX-TRACE 1 x\n\n1.000000 > ENQ\n1.1 < ACK\n", "line 4: expected the time in seconds"},
    {"VANTOLIX-TRACE 1 x\n1.000000 > ENQ\n1.100000 < ACK \"12\n1.200000 > SOH\n", "line 3: expected the closing \""},
};

TEST(TraceReplay, AMalformedTraceNamesItsLineAndWhatWasExpected) {
    for (const BadTrace& c : BadTraces) {
        std::vector<ReplayEvent> events;
        std::string error;
        EXPECT_FALSE(parseTraceText(c.text, events, error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave: " << error;
    }
}

TEST(TraceReplay, ATraceCutOffInsideAReplyIsServedUpToItsLastByte) {
    std::vector<ReplayEvent> events;
    std::string error;
    // The last line has neither a closing quote nor a line end, as when recording stopped halfway.
    // That is accepted, unlike the same open quote on a finished line in the table above.
    ASSERT_TRUE(parseTraceText("VANTOLIX-TRACE 1 x\n1.000000 > CAN\n1.100000 < ACK \"12", events, error)) << error;
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].bytes, Bytes({6, '1', '2'}));
    EXPECT_EQ(events[1].lineNumber, 3);
}

}  // namespace
