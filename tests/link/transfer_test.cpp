// Reply reception and decoding: the checks of each image, malformed replies, progress
// marks, the type query.
#include <gtest/gtest.h>

#include <cstring>

#include "link/transfer.h"
#include "frame/wire_bytes.h"
#include "tests/support/link_rig.h"

namespace {

// These tests feed replies in at two levels. The decoder tests put hex digits straight into the
// receive buffer and call one decoder, while the reception tests queue timed bytes on a simulated
// module and let receiveBlock or queryModuleType read them through the port. Both kinds of result
// land in the rig's ProgramState, in the link flags and the download images, and failures also
// show on the console. Reception tests set link.up before the call. Each case builds its own rig,
// so no flag, image or clock reading carries over.
const std::string Sub(1, static_cast<char>(WireSub));
const std::string Ack(1, static_cast<char>(WireAck));
const std::string Dle(1, static_cast<char>(WireDle));
constexpr char ProgressMark = static_cast<char>(0xDB);

// Stands in for a finished reception. No terminator is written, so receiveLength alone marks the
// end and older digits may remain behind it. The length is not checked here: digits must fit
// ReceiveBuffer. dataValid is left as it was.
void setReply(ProgramState& ps, const std::string& digits) {
    std::memcpy(ps.link.ReceiveBuffer, digits.data(), digits.size());
    ps.link.receiveLength = static_cast<int>(digits.size());
}

TEST(Crc16, ArcCheckValue) {
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    // The update works on a running value and does not reset it, so the caller must start from
    // zero.
    ps.link.crcAccumulator = 0;
    for (char c : std::string("123456789")) crc16Update(ps.link, static_cast<std::uint8_t>(c));
    EXPECT_EQ(ps.link.crcAccumulator, 0xBB3D);
}

// One reply and the state dataValid should have after decoding it. A sum check passes when the
// total wraps to zero: 10 + F0 = 0x100 leaves 00 in a byte, and 0001 + 0002 + FFFD = 0x10000
// leaves 0000 in a word.
struct DecodeCase {
    const char* name;
    void (*decode)(ProgramState&);
    std::string digits;
    bool valid;
};

// "313233343536373839" is "123456789", whose CRC-16/ARC is 0xBB3D (sent low byte first).
const DecodeCase decodeCases[] = {
    {"header 10F0 sums to zero", decodeHeaderBlock, "10F0", true},
    {"header with a wrong check byte", decodeHeaderBlock, "10F1", false},
    {"odd number of digits", decodeHeaderBlock, "10F00", false},
    // G decodes like 0 by its arithmetic, so only the digit check catches it.
    {"character that is no hex digit", decodeHeaderBlock, "10FG", false},
    {"record block", decodeRecordBlock, "7F018000", true},
    {"record block with a wrong check byte", decodeRecordBlock, "7F018001", false},
    {"words with a check word", decodeWordBlock, "00010002FFFD", true},
    {"words whose sum wraps to zero", decodeWordBlock, "FFFF0001", true},
    {"words with a wrong check word", decodeWordBlock, "00010002FFFC", false},
    {"words cut inside a word", decodeWordBlock, "0001FFF", false},
    {"history with its CRC low byte first", decodeHistoryBlock, "3132333435363738393DBB", true},
    {"history with the CRC bytes swapped", decodeHistoryBlock, "313233343536373839BB3D", false},
    {"history shorter than its CRC", decodeHistoryBlock, "00", false},
    {"history of only a CRC of nothing", decodeHistoryBlock, "0000", true},
};

TEST(Decoders, ChecksOfEachImage) {
    for (const DecodeCase& t : decodeCases) {
        auto rig = makeTestRig();
        ProgramState& ps = rig->ps();
        // Starts true so that a false afterwards can come only from the decoder.
        ps.link.dataValid = true;
        setReply(ps, t.digits);
        t.decode(ps);
        EXPECT_EQ(ps.link.dataValid, t.valid) << t.name;
    }
}

TEST(Decoders, PlaceBytesAndWordsMostSignificantDigitFirst) {
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    setReply(ps, "10F0");
    decodeHeaderBlock(ps);
    EXPECT_EQ(ps.download.HeaderBlock[0], 0x10);
    EXPECT_EQ(ps.download.HeaderBlock[1], 0xF0);
    // These words add up to 0xA5C4, so their check fails; the values are expected in place all the
    // same.
    setReply(ps, "A5C30001");
    decodeWordBlock(ps);
    EXPECT_EQ(ps.download.WordBlock[0], 0xA5C3u);
    EXPECT_EQ(ps.download.WordBlock[1], 0x0001u);
    setReply(ps, "3132333435363738393DBB");
    decodeHistoryBlock(ps);
    EXPECT_EQ(ps.download.HistoryBlock[0], '1');
    // The two CRC bytes are stored behind the nine data bytes in the order they arrived, low byte
    // first.
    EXPECT_EQ(ps.download.HistoryBlock[9], 0x3D);
    EXPECT_EQ(ps.download.HistoryBlock[10], 0xBB);
}

TEST(Decoders, TypeReplyTakesItsValuesEvenWhenTheSumFails) {
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    // The reply has three bytes and fills TypeReply[0] to [2]. The fourth keeps this preset value,
    // and modelBits is expected to show it.
    ps.link.TypeReply[3] = 0x77;
    setReply(ps, "0102A5");
    decodeTypeReply(ps);
    EXPECT_FALSE(ps.link.dataValid);  // 0x01 + 0x02 + 0xA5 = 0xA8
    EXPECT_EQ(ps.download.typeCode, 1);
    // The second byte is the low half and the third the high half: 02 and A5 give 0xA502.
    EXPECT_EQ(ps.download.firmwareVersion, 0xA502);
    EXPECT_EQ(ps.download.modelBits, 0x77);
}

TEST(Decoders, NeverWritePastTheirImage) {
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    ps.download.WordBlock[0] = 0x12345678;                          // the field right after HeaderBlock
    // Two digits make a byte, so this is one byte more than the image holds. With the sum passing,
    // only the length can make the reply invalid.
    setReply(ps, std::string(2 * (HeaderBlockCapacity + 1), '0'));  // all zero: the sum passes
    decodeHeaderBlock(ps);
    EXPECT_FALSE(ps.link.dataValid);
    EXPECT_EQ(ps.download.WordBlock[0], 0x12345678u);
}

TEST(Decoders, DoNothingWhenAbortedOrEmpty) {
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    ps.download.HeaderBlock[0] = 0x42;
    // The check byte is wrong on purpose: a decoder that ran would clear dataValid and replace
    // 0x42 with 0x10.
    setReply(ps, "10F1");
    ps.abortRequested = true;
    decodeHeaderBlock(ps);
    ps.abortRequested = false;
    // The digits are still in the buffer; the zero length alone makes the reply empty. An empty
    // history reply is skipped, not failed as shorter than its CRC.
    ps.link.receiveLength = 0;
    decodeHeaderBlock(ps);
    decodeHistoryBlock(ps);
    EXPECT_TRUE(ps.link.dataValid);
    EXPECT_EQ(ps.download.HeaderBlock[0], 0x42);
}

TEST(ReceiveBlock, UpperCasesAndStopsAtTheEndMark) {
    auto rig = rigWithByteSource();
    ProgramState& ps = rig->ps();
    ps.link.up = true;
    queueFromModule(*rig, "0a1b" + Sub + "X");
    receiveBlock(ps, true);
    EXPECT_TRUE(ps.link.replyComplete);
    EXPECT_EQ(std::string(ps.link.ReceiveBuffer, static_cast<std::size_t>(ps.link.receiveLength)), "0A1B");
    // What follows the end mark belongs to no reply and stays on the port.
    ASSERT_TRUE(byteWaiting(ps.port, ps.console));
    EXPECT_EQ(takeByte(ps.port), 'X');
}

// Kind 2 earns a mark per 64 characters and kind 3 one per 256, rounded down: 200 / 64 gives 3.
// The end mark does not count, since 63 digits plus it still give none.
struct ProgressCase {
    int kind;
    int characters;
    int marks;
};

TEST(ReceiveBlock, OneProgressMarkPerStep) {
    const ProgressCase cases[] = {{2, 63, 0}, {2, 64, 1}, {2, 200, 3}, {3, 255, 0}, {3, 256, 1}, {3, 1024, 4}};
    for (const ProgressCase& t : cases) {
        auto rig = rigWithByteSource();
        ProgramState& ps = rig->ps();
        ps.link.moduleKind = t.kind;
        ps.link.up = true;
        setWindow(ps.console, 1, 25, 80, 25);
        // Twenty old marks exceed any expected count, so the row must be cleared behind its label
        // before new marks are drawn.
        printText(ps.console, " DOWNLOADING> %s", std::string(20, ProgressMark).c_str());  // stale marks
        queueFromModule(*rig, std::string(static_cast<std::size_t>(t.characters), '0') + Sub);
        receiveBlock(ps, true);
        EXPECT_EQ(countOnRow(ps.console, 25, ProgressMark), t.marks) << t.kind << " " << t.characters;
        EXPECT_EQ(screenRow(ps.console, 25).substr(0, 13), " DOWNLOADING>");
    }
}

TEST(ReceiveBlock, OverlongReplyIsBadDataAndReadToItsEnd) {
    auto rig = rigWithByteSource();
    ProgramState& ps = rig->ps();
    ps.link.up = true;
    ps.link.dataValid = true;
    // The 500 digits beyond the capacity must be read and dropped up to the end mark. Left on the
    // port, they would be taken for the start of the next reply.
    queueFromModule(*rig, std::string(ReceiveBufferCapacity + 500, '0') + Sub + "X");
    receiveBlock(ps, false);
    EXPECT_TRUE(ps.link.replyComplete);
    EXPECT_FALSE(ps.link.dataValid);
    EXPECT_EQ(ps.link.receiveLength, ReceiveBufferCapacity);
    ASSERT_TRUE(byteWaiting(ps.port, ps.console));
    EXPECT_EQ(takeByte(ps.port), 'X');
}

TEST(ReceiveBlock, QuietLineFailsAfterIdleTurns) {
    auto rig = rigWithByteSource();
    ProgramState& ps = rig->ps();
    ps.link.up = true;
    // Four digits without an end mark: a reply that has begun must still time out.
    queueFromModule(*rig, "0102");
    EXPECT_EQ(receiveBlock(ps, false), LinkOutcome::Lost);
    EXPECT_FALSE(ps.abortRequested);
    EXPECT_TRUE(ps.link.failed);
    EXPECT_FALSE(ps.link.up);
    // Each idle turn costs one millisecond of virtual time, and the digits that had already
    // arrived add none.
    EXPECT_EQ(ps.clock.virtualMicros, LinkIdleTurns * Millis);
    EXPECT_TRUE(screenHas(ps.console, " *** ERROR *** CONNECTION FAILED (DNLD)"));
    EXPECT_TRUE(screenHas(ps.console, "               and Velthar Control Module power connection"));
}

TEST(QueryModuleType, AckAloneIsKind2) {
    auto rig = rigWithByteSource();
    ProgramState& ps = rig->ps();
    ps.link.up = true;
    ps.link.TypeReply[0] = 0x55;
    queueFromModule(*rig, Ack, 10 * Millis);  // after the stale input is dropped
    EXPECT_EQ(queryModuleType(ps), 2);
    EXPECT_EQ(ps.link.receiveLength, 0);
    // The preset byte survives because a bare ACK brings nothing to decode.
    EXPECT_EQ(ps.link.TypeReply[0], 0x55);
    EXPECT_EQ(moduleOf(*rig).received, Bytes{WireDle});
}

TEST(QueryModuleType, TypeReplyIsKind3AndDecoded) {
    auto rig = rigWithByteSource();
    ProgramState& ps = rig->ps();
    ps.link.up = true;
    // 01 + 02 + A5 = 0xA8, so decoding clears this flag, yet the kind is still 3: the answer's
    // form decides the kind, not its checksum.
    ps.link.dataValid = true;
    queueFromModule(*rig, Dle + "0102A5" + Sub, 10 * Millis);
    EXPECT_EQ(queryModuleType(ps), 3);
    EXPECT_EQ(ps.link.receiveLength, 6);  // the DLE is dropped
    EXPECT_EQ(ps.link.TypeReply[2], 0xA5);
    EXPECT_EQ(ps.download.firmwareVersion, 0xA502);
    EXPECT_FALSE(ps.link.dataValid);
}

// Both endings return 0, so callers must tell them apart by the flags: silence sets link.failed,
// Esc sets abortRequested.
TEST(QueryModuleType, SilenceAndEsc) {
    auto silent = rigWithByteSource();
    silent->ps().link.up = true;
    EXPECT_EQ(queryModuleType(silent->ps()), 0);
    EXPECT_EQ(linkOutcome(silent->ps()), LinkOutcome::Lost);
    EXPECT_FALSE(silent->ps().abortRequested);
    EXPECT_TRUE(silent->ps().link.failed);
    EXPECT_FALSE(silent->ps().link.up);
    EXPECT_TRUE(screenHas(silent->console(), " *** ERROR *** CONNECTION NOT ESTABLISHED (HCM TYPE)"));

    auto escaped = rigWithByteSource();
    escaped->ps().link.up = true;
    pressKey(escaped->terminal, charKey('\x1b'), 100 * Millis);
    EXPECT_EQ(queryModuleType(escaped->ps()), 0);
    EXPECT_TRUE(escaped->ps().abortRequested);
    EXPECT_FALSE(escaped->ps().link.failed);
    EXPECT_FALSE(screenHas(escaped->console(), "Abort downloading"));
    // Esc arrives at 100 ms and must end the query at once, without a confirming question or the
    // rest of the idle wait.
    EXPECT_LT(escaped->ps().clock.virtualMicros, 200 * Millis);
}

}  // namespace
