// The simulated module driven by hand on a virtual time line: the exchanges of a kind 2
// and a kind 3 download, the byte timing, the stop byte, and every fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sim/sim_module.h"

namespace {

// A reply is closed by SUB, while a poll is answered by a lone ACK or NAK. Command bytes 2, 3, 4
// and 24 appear as plain numbers in the tests, and command 3 has the same value as CtrlC.
constexpr std::uint8_t Soh = 1, CtrlC = 3, Enq = 5, Ack = 6, Dle = 16, Nak = 21, Syn = 22, Sub = 26, Esc = 27;
// The time line counts microseconds, so 300 * Ms is 300 milliseconds.
constexpr std::int64_t Ms = 1000;

// A module together with its own clock. Nothing here reads real time: `now` moves only when
// receive() polls or a test sets it.
struct Line {
    SimModule module;
    std::int64_t now = 0;
};

// Unpaced by default, so answers are due at once and a test needs no long windows. The fixed seed
// gives each line the same starting options unless a test overrides them.
Line makeLine(int kind, SimFault fault = SimFault::None, bool paced = false, std::uint32_t seed = 7) {
    Line line;
    SimOptions o;
    o.kind = kind;
    o.fault = fault;
    o.paced = paced;
    o.seed = seed;
    simInit(line.module, o);
    return line;
}

// Writing does not advance the clock, so two sends in a row reach the module at the same instant.
void send(Line& line, std::uint8_t byte) { simHostWrite(line.module, &byte, 1, line.now); }

// Everything that arrives within `window` microseconds, polled every millisecond; stops
// early after the end mark SUB when `untilSub` is set.
std::vector<std::uint8_t> receive(Line& line, std::int64_t window, bool untilSub = true) {
    std::vector<std::uint8_t> got;
    std::int64_t end = line.now + window;
    // The end instant itself is still polled. From 0 with a 300 ms window the polls run at 0, 1,
    // ... 300 ms and leave `now` at 301 ms.
    while (line.now <= end) {
        std::uint8_t b;
        // Drains all bytes already due before the clock moves. An unpaced reply that ends in SUB
        // therefore costs no virtual time, while a lone ACK uses up the whole window.
        while (simHostRead(line.module, line.now, b)) {
            got.push_back(b);
            if (untilSub && b == Sub) return got;
        }
        line.now += Ms;
    }
    return got;
}

// The 2 second default suits replies closed by SUB. Calls that expect a lone ACK or silence mostly
// pass a shorter window, since those always wait it out.
std::vector<std::uint8_t> ask(Line& line, std::uint8_t byte, std::int64_t window = 2000 * Ms) {
    send(line, byte);
    return receive(line, window);
}

// Setting bit 0x20 folds upper case to lower: 'B' becomes 'b', which gives 11. The caller must
// pass a hex digit, as nothing is checked here.
int digitValue(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

// A reply of first byte, digits, SUB: the digits as text.
std::string digitsOf(const std::vector<std::uint8_t>& reply) {
    // The first byte is dropped without being looked at, so tests that care check it themselves. A
    // lone ACK, a cut reply and NAK SUB all give an empty string.
    if (reply.size() < 2 || reply.back() != Sub) return "";
    return std::string(reply.begin() + 1, reply.end() - 1);
}

std::vector<std::uint8_t> bytesOf(const std::string& digits) {
    std::vector<std::uint8_t> out;
    // Comparing i + 1 keeps an empty string from wrapping the unsigned size. A last unpaired digit
    // is dropped: "1AF" gives the single byte 0x1A.
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(16 * digitValue(digits[i]) + digitValue(digits[i + 1])));
    return out;
}

// The sum wraps at 256, and a block that carries a correct check byte comes to 0, as 0xF0 + 0x10
// does.
std::uint8_t byteSum(const std::vector<std::uint8_t>& bytes) {
    std::uint8_t s = 0;
    for (std::uint8_t b : bytes) s = static_cast<std::uint8_t>(s + b);
    return s;
}

// Four digits make one word, high byte first: "0102" is 258. An incomplete group at the end is
// ignored.
std::vector<std::uint16_t> wordsOf(const std::string& digits) {
    std::vector<std::uint16_t> out;
    for (std::size_t i = 0; i + 3 < digits.size(); i += 4)
        out.push_back(static_cast<std::uint16_t>(std::stoul(digits.substr(i, 4), nullptr, 16)));
    return out;
}

bool historyCrcHolds(const std::vector<std::uint8_t>& h) {
    if (h.size() < 2) return false;
    // The CRC is stored low byte first, so a block ending in 3D BB holds 0xBB3D. It covers
    // everything before those two bytes.
    std::uint16_t stored = static_cast<std::uint16_t>(h[h.size() - 2] | (h[h.size() - 1] << 8));
    return simCrc16Arc(h.data(), h.size() - 2) == stored;
}

using Bytes = std::vector<std::uint8_t>;

}  // namespace

TEST(SimCrc, Crc16ArcCheckValue) {
    const char* text = "123456789";
    EXPECT_EQ(simCrc16Arc(reinterpret_cast<const std::uint8_t*>(text), 9), 0xBB3D);
    // With no data the CRC stays at its starting value, 0.
    EXPECT_EQ(simCrc16Arc(nullptr, 0), 0);
}

TEST(SimExchange, Kind3DownloadFromTheModulesSide) {
    Line line = makeLine(3);
    const SimMemory& mem = line.module.memory;

    // Comparing with exactly one ACK also proves that nothing else follows within the window.
    EXPECT_EQ(ask(line, Esc, 300 * Ms), Bytes{Ack});
    EXPECT_EQ(ask(line, Enq, 300 * Ms), Bytes{Ack});
    EXPECT_EQ(ask(line, Soh, 300 * Ms), Bytes{Ack});

    Bytes type = ask(line, Dle);
    ASSERT_FALSE(type.empty());
    EXPECT_EQ(type.front(), Dle);
    Bytes typeBytes = bytesOf(digitsOf(type));
    // Four type bytes and a check byte. The assertion must stop the test here, because the
    // comparison below reads four bytes from the start.
    ASSERT_EQ(typeBytes.size(), 5u);
    EXPECT_TRUE(std::equal(mem.typeReply, mem.typeReply + 4, typeBytes.begin()));
    EXPECT_EQ(byteSum(typeBytes), 0);

    EXPECT_EQ(ask(line, Soh, 300 * Ms), Bytes{Ack});
    Bytes header = ask(line, 2);
    EXPECT_EQ(header.front(), Ack);
    std::string headerDigits = digitsOf(header);
    EXPECT_EQ(headerDigits.size(), 64u);
    EXPECT_TRUE(std::all_of(headerDigits.begin(), headerDigits.end(),
                            [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }));
    Bytes headerBytes = bytesOf(headerDigits);
    EXPECT_EQ(byteSum(headerBytes), 0);
    // All 32 bytes are compared, so the module's memory already holds the header's check byte.
    EXPECT_TRUE(std::equal(headerBytes.begin(), headerBytes.end(), mem.header));

    EXPECT_EQ(ask(line, Soh, 300 * Ms), Bytes{Ack});
    Bytes history = bytesOf(digitsOf(ask(line, 24)));
    // 8200 data bytes and 2 CRC bytes, sent as 16404 digits. The size is settled first so the
    // comparison cannot run past the expected block.
    ASSERT_EQ(history.size(), 8202u);
    EXPECT_TRUE(historyCrcHolds(history));
    EXPECT_TRUE(std::equal(history.begin(), history.end(), mem.history));

    EXPECT_EQ(ask(line, Esc, 300 * Ms), Bytes{Ack});
    // The log holds each byte written by the host in order, polls as well as commands.
    EXPECT_EQ(line.module.received, (Bytes{Esc, Enq, Soh, Dle, Soh, 2, Soh, 24, Esc}));
}

TEST(SimExchange, Kind2AnswersTypeQueryWithAckAndSendsCheckedBlocks) {
    Line line = makeLine(2);
    EXPECT_EQ(ask(line, Dle, 300 * Ms), Bytes{Ack});

    Bytes header = bytesOf(digitsOf(ask(line, 2)));
    ASSERT_EQ(header.size(), 32u);
    EXPECT_EQ(byteSum(header), 0);

    // Needed before command 3: without this poll a kind 2 module takes the byte for Ctrl+C and
    // stays silent.
    EXPECT_EQ(ask(line, Soh, 300 * Ms), Bytes{Ack});
    std::string wordDigits = digitsOf(ask(line, 3));
    ASSERT_EQ(wordDigits.size(), 256u);
    std::vector<std::uint16_t> words = wordsOf(wordDigits);
    // 32 bits hold the sum of 64 words without wrapping, so a zero remainder can be told apart
    // from a zero total.
    std::uint32_t total = 0;
    for (std::uint16_t w : words) total += w;
    EXPECT_EQ(total % 65536, 0u);
    EXPECT_NE(total, 0u);  // a real block, not an all-zero one

    EXPECT_EQ(ask(line, Soh, 300 * Ms), Bytes{Ack});
    Bytes records = bytesOf(digitsOf(ask(line, 4)));
    // Must stop the test on a wrong size, since the lines below index the last bytes directly.
    ASSERT_EQ(records.size(), 2048u);
    EXPECT_EQ(byteSum(records), 0);
    EXPECT_EQ(records[2044], 0);
    EXPECT_GE(records[2045], 100);
    EXPECT_LE(records[2045], 254);
    EXPECT_LE(records[2046], 99);

    // A kind 2 module does not know the history command: refused, no data.
    EXPECT_EQ(ask(line, 24), (Bytes{Nak, Sub}));
}

// Kind 2: after the type query the program sends ESC and polls with ENQ at once. One
// answer covers both, so no stale ACK can pass for the first byte of the header reply.
TEST(SimExchange, PollDuringAPendingAnswerIsNotAnsweredTwice) {
    for (bool paced : {true, false}) {
        Line line = makeLine(2, SimFault::None, paced);
        EXPECT_EQ(ask(line, Dle, 300 * Ms), Bytes{Ack});
        // No read comes between the two sends, so even on the unpaced line the first answer is
        // still pending when ENQ arrives.
        send(line, Esc);
        send(line, Enq);
        EXPECT_EQ(receive(line, 300 * Ms, false), Bytes{Ack}) << paced;
        EXPECT_EQ(ask(line, Soh, 300 * Ms), Bytes{Ack});
        EXPECT_EQ(digitsOf(ask(line, 2)).size(), 64u);
        // Once the answer has gone out, the next poll is answered again.
        EXPECT_EQ(ask(line, Enq, 300 * Ms), Bytes{Ack});
    }
}

TEST(SimExchange, StopByteEndsABlockAndIsAcknowledged) {
    Line line = makeLine(3, SimFault::None, true);
    send(line, 24);
    Bytes part = receive(line, 1000 * Ms, false);
    // At 120 bytes a second, one second brings 120 bytes, with one allowed either way.
    EXPECT_GE(part.size(), 119u);
    EXPECT_LE(part.size(), 121u);
    send(line, Syn);
    // Had the block gone on, five seconds would bring about 600 more bytes. A lone ACK shows that
    // the rest was discarded.
    EXPECT_EQ(receive(line, 5000 * Ms, false), Bytes{Ack});
    // The module listens again at once.
    EXPECT_EQ(ask(line, Enq, 300 * Ms), Bytes{Ack});
}

// Ctrl+C puts the byte 3 on the line, which is also the word command: it counts as the
// command only straight after the SOH poll of a kind 2 module.
TEST(SimExchange, CtrlCAndUnknownBytesAreIgnored) {
    Line k3 = makeLine(3);
    EXPECT_TRUE(ask(k3, CtrlC, 300 * Ms).empty());
    EXPECT_TRUE(ask(k3, 'x', 300 * Ms).empty());
    EXPECT_EQ(ask(k3, Soh, 300 * Ms), Bytes{Ack});
    EXPECT_TRUE(ask(k3, CtrlC, 300 * Ms).empty());
    // Ignored bytes are logged all the same.
    EXPECT_EQ(k3.module.received, (Bytes{CtrlC, 'x', Soh, CtrlC}));

    Line k2 = makeLine(2);
    EXPECT_TRUE(ask(k2, CtrlC, 300 * Ms).empty());
    EXPECT_EQ(digitsOf(ask(k2, 2)).size(), 64u);
    EXPECT_TRUE(ask(k2, CtrlC, 300 * Ms).empty());
    // ENQ and ESC are acknowledged like SOH but do not make the next byte 3 a command.
    for (std::uint8_t poll : {Enq, Esc}) {
        EXPECT_EQ(ask(k2, poll, 300 * Ms), Bytes{Ack});
        EXPECT_TRUE(ask(k2, CtrlC, 300 * Ms).empty());
    }
    EXPECT_EQ(ask(k2, Soh, 300 * Ms), Bytes{Ack});
    EXPECT_EQ(digitsOf(ask(k2, CtrlC)).size(), 256u);  // taken as the word command
}

TEST(SimPacing, BytesArriveAt120ASecond) {
    Line line = makeLine(3, SimFault::None, true);
    // Starting away from zero shows that byte times count from the write, not from the start of
    // the time line.
    line.now = 5000 * Ms;
    send(line, Enq);
    std::uint8_t b;
    // One byte takes 1000000 / 120 = 8333 microseconds, rounded down, so one microsecond earlier
    // there is nothing.
    EXPECT_FALSE(simHostRead(line.module, line.now + 8332, b));
    ASSERT_TRUE(simHostRead(line.module, line.now + 8333, b));
    EXPECT_EQ(b, Ack);

    line.now += 100 * Ms;
    std::int64_t start = line.now;
    send(line, 2);
    // First byte, 64 digits, SUB: byte k arrives k/120 s after the command, never earlier.
    for (int k = 1; k <= 66; ++k) {
        // Multiplying before dividing keeps the rounding from adding up: byte 3 is due at 25000,
        // where 3 * 8333 would give 24999.
        std::int64_t due = start + k * 1000000LL / 120;
        EXPECT_FALSE(simHostRead(line.module, due - 1, b)) << k;
        EXPECT_TRUE(simHostRead(line.module, due, b)) << k;
    }
    EXPECT_EQ(b, Sub);
    EXPECT_FALSE(simHostRead(line.module, start + 100000000, b));
}

TEST(SimPacing, UnpacedEverythingIsDueAtOnce) {
    Line line = makeLine(3);
    send(line, 24);
    std::uint8_t b;
    int count = 0;
    while (simHostRead(line.module, line.now, b)) ++count;
    // First byte, two digits for each of the 8202 history bytes, then SUB: 16406 in all, read
    // without moving the clock.
    EXPECT_EQ(count, 1 + 2 * 8202 + 1);
}

TEST(SimFaults, NamesRoundTrip) {
    const SimFault all[] = {SimFault::None,
                            SimFault::Silent,
                            SimFault::Nak,
                            SimFault::Busy,
                            SimFault::BadChecksum,
                            SimFault::BadCrc,
                            SimFault::UnplugAfterHeader,
                            SimFault::UnplugAfterData,
                            SimFault::Stall,
                            SimFault::OddDigits,
                            SimFault::Overlong,
                            SimFault::LowerCase,
                            SimFault::Noise};
    for (SimFault f : all) {
        SimFault back = SimFault::None;
        ASSERT_TRUE(simFaultFromName(simFaultName(f), back)) << simFaultName(f);
        EXPECT_EQ(back, f);
    }
    // Starts at a value other than None to show that a failed look-up leaves the output untouched.
    SimFault f = SimFault::Nak;
    EXPECT_FALSE(simFaultFromName("bad-cable", f));
    EXPECT_EQ(f, SimFault::Nak);
    ASSERT_TRUE(simFaultFromName("unplug-after-header", f));
    EXPECT_EQ(f, SimFault::UnplugAfterHeader);
}

TEST(SimFaults, SilentAndNak) {
    Line silent = makeLine(3, SimFault::Silent);
    EXPECT_TRUE(ask(silent, Enq, 1000 * Ms).empty());
    EXPECT_TRUE(ask(silent, 2, 1000 * Ms).empty());
    EXPECT_EQ(silent.module.received, (Bytes{Enq, 2}));

    Line nak = makeLine(3, SimFault::Nak);
    EXPECT_EQ(ask(nak, Enq, 300 * Ms), Bytes{Nak});
    EXPECT_EQ(ask(nak, Soh, 300 * Ms), Bytes{Nak});
}

TEST(SimFaults, BusyLineSendsNoiseAndIgnoresPollsUntilItEnds) {
    Line line = makeLine(3, SimFault::Busy, true);
    // The noise is counted from the first look at the line, so a late start must not let it run
    // out unseen.
    line.now = 60000 * Ms;
    std::uint8_t first;
    EXPECT_TRUE(simHostRead(line.module, line.now, first));  // already on the line at the first look
    Bytes noise = receive(line, 1000 * Ms, false);
    EXPECT_GE(noise.size(), 100u);
    send(line, Enq);  // ignored while the module is busy
    // SUB does not end this read, so the whole window passes whatever the noise contains. By its
    // end the busy spell must be over, about 3.5 seconds after the first look.
    Bytes more = receive(line, 2500 * Ms, false);
    EXPECT_EQ(std::count(more.begin(), more.end(), Ack), 0);
    EXPECT_EQ(ask(line, Enq, 300 * Ms), Bytes{Ack});
}

TEST(SimFaults, WrongCheckBytesWordAndCrc) {
    Line k2 = makeLine(2, SimFault::BadChecksum);
    // A missing reply sums to 0 and would fail here too, so this also proves that a block came.
    EXPECT_NE(byteSum(bytesOf(digitsOf(ask(k2, 2)))), 0);
    std::uint32_t total = 0;
    send(k2, Soh);
    // Takes the ACK of the SOH poll off the line, so that it is not read as the start of the word
    // block.
    receive(k2, 300 * Ms);
    for (std::uint16_t w : wordsOf(digitsOf(ask(k2, 3)))) total += w;
    EXPECT_NE(total % 65536, 0u);
    EXPECT_NE(byteSum(bytesOf(digitsOf(ask(k2, 4)))), 0);

    Line k3 = makeLine(3, SimFault::BadCrc);
    EXPECT_EQ(byteSum(bytesOf(digitsOf(ask(k3, 2)))), 0);
    Bytes history = bytesOf(digitsOf(ask(k3, 24)));
    ASSERT_EQ(history.size(), 8202u);
    EXPECT_FALSE(historyCrcHolds(history));
    // Only the two CRC bytes differ; the 8200 data bytes arrive intact.
    EXPECT_TRUE(std::equal(history.begin(), history.begin() + 8200, k3.module.memory.history));
}

TEST(SimFaults, UnplugAfterHeaderAndStall) {
    Line unplug = makeLine(3, SimFault::UnplugAfterHeader);
    EXPECT_EQ(digitsOf(ask(unplug, 2)).size(), 64u);
    EXPECT_TRUE(ask(unplug, Soh, 1000 * Ms).empty());
    EXPECT_TRUE(ask(unplug, 24, 1000 * Ms).empty());

    Line stall = makeLine(3, SimFault::Stall);
    EXPECT_EQ(digitsOf(ask(stall, 2)).size(), 64u);
    // With no SUB to stop it, this read lasts the full five seconds. The bounds below place the
    // break inside the block.
    Bytes cut = ask(stall, 24, 5000 * Ms);
    EXPECT_EQ(cut.front(), Ack);
    EXPECT_EQ(std::count(cut.begin(), cut.end(), Sub), 0);
    EXPECT_GT(cut.size(), 1000u);
    EXPECT_LT(cut.size(), 16404u);
    // Woken again later, it answers and sends the block whole.
    EXPECT_EQ(ask(stall, Enq, 300 * Ms), Bytes{Ack});
    // The stall does not repeat: the second request gets all 16404 digits.
    EXPECT_EQ(digitsOf(ask(stall, 24)).size(), 16404u);
}

TEST(SimFaults, MalformedDigitRuns) {
    Line odd = makeLine(3, SimFault::OddDigits);
    // digitsOf gives an empty string without SUB, so an odd count also shows that the reply was
    // properly closed.
    EXPECT_EQ(digitsOf(ask(odd, 2)).size() % 2, 1u);

    Line overlong = makeLine(3, SimFault::Overlong);
    // A header normally has 64 digits. The line is unpaced, so the long run still fits in the
    // default window.
    EXPECT_GT(digitsOf(ask(overlong, 2)).size(), 20000u);

    Line lower = makeLine(3, SimFault::LowerCase);
    std::string digits = digitsOf(ask(lower, 24));
    EXPECT_EQ(digits.size(), 16404u);
    EXPECT_NE(digits.find_first_of("abcdef"), std::string::npos);
    EXPECT_EQ(digits.find_first_of("ABCDEF"), std::string::npos);
    // digitValue reads either case, so the CRC still holds: only the spelling of the digits
    // changes.
    EXPECT_TRUE(historyCrcHolds(bytesOf(digits)));
}

TEST(SimFaults, NoiseBeforePollAnswersNeverLooksLikeAnAnswer) {
    Line line = makeLine(3, SimFault::Noise);
    int strays = 0;
    for (int i = 0; i < 10; ++i) {
        Bytes got = ask(line, Enq, 300 * Ms);
        // At least one stray byte must precede each ACK, and the ACK must come last.
        ASSERT_GE(got.size(), 2u);
        EXPECT_EQ(got.back(), Ack);
        for (std::size_t k = 0; k + 1 < got.size(); ++k) {
            // A stray ACK or NAK would pass for the answer itself, and a stray SUB would end the
            // read early.
            EXPECT_NE(got[k], Ack);
            EXPECT_NE(got[k], Nak);
            EXPECT_NE(got[k], Sub);
            ++strays;
        }
    }
    EXPECT_GE(strays, 10);
}
