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

namespace {

constexpr int ProgressStepKind3 = 256;   // characters per progress mark
constexpr int ProgressStepOther = 64;
constexpr std::uint8_t ProgressMark = 0xDB;
constexpr int ProgressColumn = 14;       // right after "DOWNLOADING> "
constexpr std::uint16_t CrcPolynomial = 0xA001;
constexpr int DigitsPerWord = 4;

char upperChar(std::uint8_t byte) {
    char c = static_cast<char>(byte);
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// Stores one reply character; an overlong reply is kept out of the buffer and marked bad.
bool storeReplyChar(ProgramState& ps, std::uint8_t byte) {
    if (ps.receiveLength >= ReceiveBufferCapacity) {
        ps.dataValid = false;
        return false;
    }
    ps.ReceiveBuffer[ps.receiveLength++] = upperChar(byte);
    return true;
}

// The check of one reply: the first reason it failed, for the trace.
struct BlockCheck {
    const char* block;
    std::string failure;
};

void failCheck(ProgramState& ps, BlockCheck& check, const std::string& why) {
    ps.dataValid = false;
    if (check.failure.empty()) check.failure = why;
}

void traceCheck(ProgramState& ps, const BlockCheck& check, const char* passed) {
    if (check.failure.empty()) traceEventf(ps.trace, TraceCheck, "%s passed (%s)", check.block, passed);
    else traceEventf(ps.trace, TraceCheck, "%s failed: %s", check.block, check.failure.c_str());
}

// The value of the `count` digits at `at`, most significant first; bad data when one of
// them is not a hex digit.
std::uint32_t digitsValue(ProgramState& ps, BlockCheck& check, int at, int count) {
    std::uint32_t value = 0;
    for (int i = at; i < at + count; ++i) {
        char c = ps.ReceiveBuffer[i];
        if (!isHexDigit(c)) {
            auto byte = static_cast<std::uint8_t>(c);
            failCheck(ps, check, "not a hex digit: " + traceBytesText(&byte, 1) + " at " + std::to_string(i));
        }
        value = 16 * value + static_cast<std::uint32_t>(hexDigitValue(c) & 0xF);
    }
    return value;
}

// The number of whole groups of `digits` characters that fit into `capacity` elements;
// a ragged or overlong reply is bad data.
int groupsToDecode(ProgramState& ps, BlockCheck& check, int digits, int capacity) {
    if (ps.receiveLength % digits != 0) {
        std::string count = " (" + std::to_string(ps.receiveLength) + ")";
        failCheck(ps, check, digits == 2 ? "odd number of digits" + count : "digits not in groups of 4" + count);
    }
    int groups = ps.receiveLength / digits;
    if (groups > capacity) {
        failCheck(ps, check, "overlong: " + std::to_string(ps.receiveLength) + " digits, room for " +
                                 std::to_string(capacity * digits));
        groups = capacity;
    }
    return groups;
}

bool decoderSkips(const ProgramState& ps) { return ps.abortRequested || ps.receiveLength == 0; }

// Pairs of digits into bytes; the last byte is a check byte that makes the 8-bit sum 0.
void decodeByteImage(ProgramState& ps, const char* block, std::uint8_t* image, int capacity) {
    if (decoderSkips(ps)) return;
    BlockCheck check{block, ""};
    int count = groupsToDecode(ps, check, 2, capacity);
    std::uint8_t sum = 0;
    for (int k = 0; k < count; ++k) {
        image[k] = static_cast<std::uint8_t>(digitsValue(ps, check, 2 * k, 2));
        sum = static_cast<std::uint8_t>(sum + image[k]);
    }
    char sumText[40];
    std::snprintf(sumText, sizeof sumText, "sum 0x%02X, should be 0x00", sum);
    if (sum != 0) failCheck(ps, check, sumText);
    traceCheck(ps, check, "sum 0x00");
}

void printProgressMark(ProgramState& ps) { printText(ps.console, "%c", ProgressMark); }

// The module stopped answering: the download is aborted, the error and its advice are
// printed in the current window, and the reason is kept for the interrupted notice.
void failLink(ProgramState& ps, const char* reason) {
    traceEventf(ps.trace, TraceLink, "%s: 800 quiet turns", reason);
    ps.abortRequested = true;
    ps.linkFailed = true;
    ps.linkUp = false;
    ps.linkFailureReason = reason;
    printLinkError(ps, reason);
}

}  // namespace

void failBlockReception(ProgramState& ps) { failLink(ps, "CONNECTION FAILED (DNLD)"); }

int queryModuleType(ProgramState& ps) {
    if (!ps.linkUp || ps.abortRequested) return 0;
    while (byteWaiting(ps)) takeByte(ps);
    sendByte(ps, WireDle);
    ps.replyComplete = false;
    ps.receiveLength = 0;
    int result = 0;
    int idle = LinkIdleTurns;
    while (!ps.abortRequested) {
        while (!ps.replyComplete && byteWaiting(ps)) {
            std::uint8_t byte = takeByte(ps);
            idle = LinkIdleTurns;
            if (byte == WireAck) {
                ps.replyComplete = true;
                result = 2;
            } else if (byte == WireSub) {
                decodeTypeReply(ps);
                ps.replyComplete = true;
                result = 3;
            } else if (byte != WireDle) {
                storeReplyChar(ps, byte);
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
                failLink(ps, "CONNECTION NOT ESTABLISHED (HCM TYPE)");
            } else if (!ps.replyComplete) {
                idle -= idleTurns(ps, idle);
            }
        }
        if (ps.replyComplete) return result;
    }
    return result;
}

void receiveBlock(ProgramState& ps, bool first) {
    Console& c = ps.console;
    ps.linkFailed = false;
    ps.replyComplete = false;
    setTextColor(c, Yellow);
    setBackground(c, LightGrey);
    if (first) {
        gotoXY(c, ProgressColumn, 1);
        clearToEol(c);
    }
    const int step = ps.moduleKind == 3 ? ProgressStepKind3 : ProgressStepOther;
    ps.receiveLength = 0;
    int idle = LinkIdleTurns;
    bool overlongTold = false;
    while (!ps.replyComplete) {
        if (ps.abortRequested) return;
        // The end mark closes the reply: whatever follows it belongs to no block.
        while (!ps.replyComplete && byteWaiting(ps)) {
            std::uint8_t byte = takeByte(ps);
            idle = LinkIdleTurns;
            if (byte == WireSub) {
                ps.replyComplete = true;
                traceEventf(ps.trace, TraceBlock, "complete: %d characters", ps.receiveLength);
            } else if (storeReplyChar(ps, byte)) {
                if (ps.receiveLength % step == 0) printProgressMark(ps);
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
            return;
        }
        if (ps.replyComplete || byteWaiting(ps)) continue;
        if (idle == 0) {
            failBlockReception(ps);
            return;
        }
        idle -= idleTurns(ps, idle);
    }
}

int hexDigitValue(char c) {
    auto v = static_cast<signed char>(c - 48);
    if (v > 9) v = static_cast<signed char>(c - 55);
    return v;
}

void crc16Update(ProgramState& ps, std::uint8_t byte) {
    for (int bit = 0; bit < 8; ++bit) {
        bool low = ((ps.crcAccumulator ^ byte) & 1) != 0;
        ps.crcAccumulator = static_cast<std::uint16_t>(ps.crcAccumulator >> 1);
        if (low) ps.crcAccumulator ^= CrcPolynomial;
        byte = static_cast<std::uint8_t>(byte >> 1);
    }
}

void decodeTypeReply(ProgramState& ps) {
    if (decoderSkips(ps)) return;
    decodeByteImage(ps, "type reply", ps.TypeReply, TypeReplyCapacity);
    ps.typeCode = ps.TypeReply[0];
    ps.firmwareVersion = ps.TypeReply[1] + 256 * ps.TypeReply[2];
    ps.modelBits = ps.TypeReply[3];
}

void decodeHeaderBlock(ProgramState& ps) { decodeByteImage(ps, "header", ps.HeaderBlock, HeaderBlockCapacity); }

void decodeRecordBlock(ProgramState& ps) { decodeByteImage(ps, "record block", ps.RecordBlock, RecordBlockCapacity); }

// 16-bit values, four digits each; the last one is a check word that makes the 16-bit sum
// of all of them zero.
void decodeWordBlock(ProgramState& ps) {
    if (decoderSkips(ps)) return;
    BlockCheck check{"word block", ""};
    int count = groupsToDecode(ps, check, DigitsPerWord, WordBlockCapacity);
    std::uint16_t sum = 0;
    for (int k = 0; k < count; ++k) {
        ps.WordBlock[k] = digitsValue(ps, check, DigitsPerWord * k, DigitsPerWord);
        sum = static_cast<std::uint16_t>(sum + ps.WordBlock[k]);
    }
    char sumText[48];
    std::snprintf(sumText, sizeof sumText, "sum 0x%04X, should be 0x0000", sum);
    if (sum != 0) failCheck(ps, check, sumText);
    traceCheck(ps, check, "sum 0x0000");
}

// Bytes whose last two are their CRC-16/ARC, low byte first.
void decodeHistoryBlock(ProgramState& ps) {
    if (decoderSkips(ps)) return;
    BlockCheck check{"history", ""};
    ps.crcAccumulator = 0;
    int count = groupsToDecode(ps, check, 2, HistoryBlockCapacity);
    for (int k = 0; k < count; ++k) {
        ps.HistoryBlock[k] = static_cast<std::uint8_t>(digitsValue(ps, check, 2 * k, 2));
        if (k < count - 2) crc16Update(ps, ps.HistoryBlock[k]);
    }
    if (count < 2) {
        failCheck(ps, check, "too short for a CRC (" + std::to_string(ps.receiveLength) + " digits)");
        traceCheck(ps, check, "");
        return;
    }
    unsigned stored = 256u * ps.HistoryBlock[count - 1] + ps.HistoryBlock[count - 2];
    char crcText[64];
    std::snprintf(crcText, sizeof crcText, "CRC expected 0x%04X, received 0x%04X", ps.crcAccumulator, stored);
    if (ps.crcAccumulator != stored) failCheck(ps, check, crcText);
    char passText[24];
    std::snprintf(passText, sizeof passText, "CRC 0x%04X", stored);
    traceCheck(ps, check, passText);
}
