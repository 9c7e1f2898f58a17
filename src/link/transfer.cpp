// Collecting a hexadecimal reply from the module and decoding it into its image. A reply
// that is too long, has a digit without its partner, or holds a character that is not a
// hex digit counts as bad data; nothing is ever stored past the end of a buffer.
#include "link/transfer.h"

#include <cstdio>
#include <string>

#include "console/key_input.h"
#include "link/handshake.h"
#include "frame/serial_port.h"
#include "frame/wire_bytes.h"
#include "frame/trace_log.h"
#include "platform/ascii.h"
#include "console/colour_roles.h"
#include "frame/program_state.h"

namespace {

constexpr int ProgressStepKind3 = 256;  // characters per progress mark
constexpr int ProgressStepOther = 64;
constexpr std::uint8_t ProgressMark = 0xDB;
constexpr int ProgressColumn = 14;  // right after "DOWNLOADING> "
constexpr std::uint16_t CrcPolynomial = 0xA001;
constexpr int DigitsPerWord = 4;

// A digit's value as the module's decoder takes it: a character that is not a hexadecimal
// digit (the block is bad data then) still counts, as its code less '0' or, past '9', less
// 'A' - 10, in four bits.
int digitValueAsReceived(char c) {
    auto v = static_cast<signed char>(c - '0');
    if (v > 9) v = static_cast<signed char>(c - 'A' + 10);
    return v & 0xF;
}

// Stores one reply character; an overlong reply is kept out of the buffer and marked bad.
bool storeReplyChar(LinkState& link, std::uint8_t byte) {
    if (link.receiveLength >= ReceiveBufferCapacity) {
        link.dataValid = false;
        return false;
    }
    link.ReceiveBuffer[link.receiveLength++] = upperAscii(static_cast<char>(byte));
    return true;
}

// The check of one reply: the first reason it failed, for the trace.
struct BlockCheck {
    const char* block;
    std::string failure;
};

void failCheck(LinkState& link, BlockCheck& check, const std::string& why) {
    link.dataValid = false;
    if (check.failure.empty()) check.failure = why;
}

void traceCheck(TraceLog& trace, const BlockCheck& check, const char* passed) {
    if (check.failure.empty()) traceEventf(trace, TraceCheck, "%s passed (%s)", check.block, passed);
    else traceEventf(trace, TraceCheck, "%s failed: %s", check.block, check.failure.c_str());
}

// The value of the `count` digits at `at`, most significant first; bad data when one of
// them is not a hex digit.
std::uint32_t digitsValue(LinkState& link, BlockCheck& check, int at, int count) {
    std::uint32_t value = 0;
    for (int i = at; i < at + count; ++i) {
        char c = link.ReceiveBuffer[i];
        if (!isHexDigit(c)) {
            auto byte = static_cast<std::uint8_t>(c);
            failCheck(link, check, "not a hex digit: " + traceBytesText(&byte, 1) + " at " + std::to_string(i));
        }
        value = 16 * value + static_cast<std::uint32_t>(digitValueAsReceived(c));
    }
    return value;
}

// The number of whole groups of `digits` characters that fit into `capacity` elements;
// a ragged or overlong reply is bad data.
int groupsToDecode(LinkState& link, BlockCheck& check, int digits, int capacity) {
    if (link.receiveLength % digits != 0) {
        std::string count = " (" + std::to_string(link.receiveLength) + ")";
        failCheck(link, check, digits == 2 ? "odd number of digits" + count : "digits not in groups of 4" + count);
    }
    int groups = link.receiveLength / digits;
    if (groups > capacity) {
        failCheck(link, check,
                  "overlong: " + std::to_string(link.receiveLength) + " digits, room for " +
                      std::to_string(capacity * digits));
        groups = capacity;
    }
    return groups;
}

bool decoderSkips(const ProgramState& ps) { return downloadStopped(ps) || ps.link.receiveLength == 0; }

// Pairs of digits into bytes; the last byte is a check byte that makes the 8-bit sum 0.
void decodeByteImage(ProgramState& ps, const char* block, std::uint8_t* image, int capacity) {
    if (decoderSkips(ps)) return;
    BlockCheck check{block, ""};
    int count = groupsToDecode(ps.link, check, 2, capacity);
    std::uint8_t sum = 0;
    for (int k = 0; k < count; ++k) {
        image[k] = static_cast<std::uint8_t>(digitsValue(ps.link, check, 2 * k, 2));
        sum = static_cast<std::uint8_t>(sum + image[k]);
    }
    char sumText[40];
    std::snprintf(sumText, sizeof sumText, "sum 0x%02X, should be 0x00", sum);
    if (sum != 0) failCheck(ps.link, check, sumText);
    traceCheck(ps.trace, check, "sum 0x00");
}

void printProgressMark(Console& c) { printText(c, "%c", ProgressMark); }

// The module stopped answering: the link is lost and the download stops; the error and its
// advice are printed in the current window, and the reason is kept for the interrupted
// notice.
void failLink(ProgramState& ps, const char* reason) {
    traceEventf(ps.trace, TraceLink, "%s: 800 quiet turns", reason);
    ps.link.lost = true;
    ps.link.failed = true;
    ps.link.up = false;
    ps.link.failureReason = reason;
    printLinkError(ps.console, ps.link, reason);
}

}  // namespace

void failBlockReception(ProgramState& ps) { failLink(ps, LostReplyReason); }

int queryModuleType(ProgramState& ps) {
    if (!ps.link.up || downloadStopped(ps)) return 0;
    while (byteWaiting(ps.port, ps.console)) takeByte(ps.port);
    sendByte(ps.port, ps.console, WireDle);
    ps.link.replyComplete = false;
    ps.link.receiveLength = 0;
    int result = 0;
    int idle = LinkIdleTurns;
    while (!downloadStopped(ps)) {
        while (!ps.link.replyComplete && byteWaiting(ps.port, ps.console)) {
            std::uint8_t byte = takeByte(ps.port);
            idle = LinkIdleTurns;
            if (byte == WireAck) {
                ps.link.replyComplete = true;
                result = 2;
            } else if (byte == WireSub) {
                decodeTypeReply(ps);
                ps.link.replyComplete = true;
                result = 3;
            } else if (byte != WireDle) {
                storeReplyChar(ps.link, byte);
            }
        }
        if (keyAvailable(ps.console)) {
            if (readWholeKey(ps.console) == KeyEsc) {
                traceEvent(ps.trace, TraceKey, "Esc (type query aborted)");
                ps.abortRequested = true;
                return 0;
            }
        } else {
            if (idle == 0) {
                failLink(ps, NoTypeReplyReason);
            } else if (!ps.link.replyComplete) {
                idle -= idleTurns(ps, idle);
            }
        }
        if (ps.link.replyComplete) return result;
    }
    return result;
}

LinkOutcome receiveBlock(ProgramState& ps, bool first) {
    Console& c = ps.console;
    ps.link.failed = false;
    ps.link.replyComplete = false;
    useColours(c, ColourRole::ProgressMark);
    if (first) {
        gotoXY(c, ProgressColumn, 1);
        clearToEol(c);
    }
    const int step = ps.link.moduleKind == 3 ? ProgressStepKind3 : ProgressStepOther;
    ps.link.receiveLength = 0;
    int idle = LinkIdleTurns;
    bool overlongTold = false;
    while (!ps.link.replyComplete) {
        if (downloadStopped(ps)) return linkOutcome(ps);
        // The end mark closes the reply: whatever follows it belongs to no block.
        while (!ps.link.replyComplete && byteWaiting(ps.port, ps.console)) {
            std::uint8_t byte = takeByte(ps.port);
            idle = LinkIdleTurns;
            if (byte == WireSub) {
                ps.link.replyComplete = true;
                traceEventf(ps.trace, TraceBlock, "complete: %d characters", ps.link.receiveLength);
            } else if (storeReplyChar(ps.link, byte)) {
                if (ps.link.receiveLength % step == 0) printProgressMark(ps.console);
            } else if (!overlongTold) {
                overlongTold = true;
                traceEventf(ps.trace, TraceBlock, "overlong: more than %d characters, the rest is dropped",
                            ReceiveBufferCapacity);
            }
        }
        if (escKeyTaken(ps.console)) {
            traceEvent(ps.trace, TraceKey, "Esc (block stopped)");
            sendCommand(ps, WireSyn);
            ps.abortRequested = true;
            return LinkOutcome::StoppedByUser;
        }
        if (ps.link.replyComplete || byteWaiting(ps.port, ps.console)) continue;
        if (idle == 0) {
            failBlockReception(ps);
            return LinkOutcome::Lost;
        }
        idle -= idleTurns(ps, idle);
    }
    return LinkOutcome::Done;
}

void crc16Update(LinkState& link, std::uint8_t byte) {
    for (int bit = 0; bit < 8; ++bit) {
        bool low = ((link.crcAccumulator ^ byte) & 1) != 0;
        link.crcAccumulator = static_cast<std::uint16_t>(link.crcAccumulator >> 1);
        if (low) link.crcAccumulator ^= CrcPolynomial;
        byte = static_cast<std::uint8_t>(byte >> 1);
    }
}

void decodeTypeReply(ProgramState& ps) {
    if (decoderSkips(ps)) return;
    decodeByteImage(ps, "type reply", ps.link.TypeReply, TypeReplyCapacity);
    ps.download.typeCode = ps.link.TypeReply[0];
    ps.download.firmwareVersion = ps.link.TypeReply[1] + 256 * ps.link.TypeReply[2];
    ps.download.modelBits = ps.link.TypeReply[3];
}

void decodeHeaderBlock(ProgramState& ps) {
    decodeByteImage(ps, "header", ps.download.HeaderBlock, HeaderBlockCapacity);
}

void decodeRecordBlock(ProgramState& ps) {
    decodeByteImage(ps, "record block", ps.download.RecordBlock, RecordBlockCapacity);
}

// 16-bit values, four digits each; the last one is a check word that makes the 16-bit sum
// of all of them zero.
void decodeWordBlock(ProgramState& ps) {
    if (decoderSkips(ps)) return;
    BlockCheck check{"word block", ""};
    int count = groupsToDecode(ps.link, check, DigitsPerWord, WordBlockCapacity);
    std::uint16_t sum = 0;
    for (int k = 0; k < count; ++k) {
        ps.download.WordBlock[k] = digitsValue(ps.link, check, DigitsPerWord * k, DigitsPerWord);
        sum = static_cast<std::uint16_t>(sum + ps.download.WordBlock[k]);
    }
    char sumText[48];
    std::snprintf(sumText, sizeof sumText, "sum 0x%04X, should be 0x0000", sum);
    if (sum != 0) failCheck(ps.link, check, sumText);
    traceCheck(ps.trace, check, "sum 0x0000");
}

// Bytes whose last two are their CRC-16/ARC, low byte first.
void decodeHistoryBlock(ProgramState& ps) {
    if (decoderSkips(ps)) return;
    BlockCheck check{"history", ""};
    ps.link.crcAccumulator = 0;
    int count = groupsToDecode(ps.link, check, 2, HistoryBlockCapacity);
    for (int k = 0; k < count; ++k) {
        ps.download.HistoryBlock[k] = static_cast<std::uint8_t>(digitsValue(ps.link, check, 2 * k, 2));
        if (k < count - 2) crc16Update(ps.link, ps.download.HistoryBlock[k]);
    }
    if (count < 2) {
        failCheck(ps.link, check, "too short for a CRC (" + std::to_string(ps.link.receiveLength) + " digits)");
        traceCheck(ps.trace, check, "");
        return;
    }
    unsigned stored = 256u * ps.download.HistoryBlock[count - 1] + ps.download.HistoryBlock[count - 2];
    char crcText[64];
    std::snprintf(crcText, sizeof crcText, "CRC expected 0x%04X, received 0x%04X", ps.link.crcAccumulator, stored);
    if (ps.link.crcAccumulator != stored) failCheck(ps.link, check, crcText);
    char passText[24];
    std::snprintf(passText, sizeof passText, "CRC 0x%04X", stored);
    traceCheck(ps.trace, check, passText);
}
