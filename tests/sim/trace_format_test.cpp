// The lines of a trace: bytes to tokens and back, times, words, and the errors a
// malformed line gets.
#include <gtest/gtest.h>

#include "sim/trace_format.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// One byte string and the exact text it has in a trace, used in both directions.
struct BytesCase {
    Bytes bytes;
    const char* text;
};

// Control bytes go by name, bytes from 0x80 up as hex, and a run of printable characters becomes
// one quoted text. Inside the quotes a blank is text and doesn't part tokens, while a quote or
// backslash gets a backslash before it.
const BytesCase BytesCases[] = {
    {{6}, "ACK"},
    {{'0', 'A'}, "\"0A\""},
    {{6, '1', '2', 26}, "ACK \"12\" SUB"},
    {{16, '0', '3', 26, 6}, "DLE \"03\" SUB ACK"},
    {{0, 2, 3, 4, 22, 24, 27, 31}, "NUL STX ETX EOT SYN CAN ESC US"},
    {{127, 0x80, 0xFF}, "DEL 0x80 0xFF"},
    {{'"', '\\', ' '}, "\"\\\"\\\\ \""},
    {{'a', 5, 'b'}, "\"a\" ENQ \"b\""},
};

TEST(TraceFormat, BytesBecomeTokensAndBack) {
    for (const BytesCase& c : BytesCases) {
        EXPECT_EQ(traceBytesText(c.bytes.data(), c.bytes.size()), c.text);
        Bytes back;
        std::string error;
        EXPECT_TRUE(parseTraceBytes(c.text, back, error)) << c.text << ": " << error;
        EXPECT_EQ(back, c.bytes) << c.text;
    }
}

TEST(TraceFormat, EveryByteSurvivesTheRoundTrip) {
    Bytes all;
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and never end the
    // loop.
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<std::uint8_t>(b));
    Bytes back;
    std::string error;
    ASSERT_TRUE(parseTraceBytes(traceBytesText(all.data(), all.size()), back, error)) << error;
    EXPECT_EQ(back, all);
}

// The caller keeps inText between the calls, since one byte alone doesn't tell whether a quoted
// text is open. Case 3 has its text in the middle: the quote opens at '0' and must be closed
// before SUB. The case is picked by index, so a new row belongs below it.
TEST(TraceFormat, BytesAddedOneByOneGiveTheSameTokens) {
    const BytesCase& c = BytesCases[3];
    std::string tokens;
    bool inText = false;
    for (std::uint8_t b : c.bytes) appendTraceByte(tokens, inText, b);
    // Needed after the last byte, as a text that is still open gets its closing quote from no
    // later byte.
    closeTraceText(tokens, inText);
    EXPECT_EQ(tokens, c.text);
}

TEST(TraceFormat, TimesAndWords) {
    EXPECT_EQ(traceTimeText(0), "0.000000");
    EXPECT_EQ(traceTimeText(12345678), "12.345678");
    // More microseconds than a signed 32-bit number holds, and the seconds run on past an hour
    // without being split up.
    EXPECT_EQ(traceTimeText(3600000001), "3600.000001");
    EXPECT_EQ(traceWord("/dev/ttyUSB0"), "/dev/ttyUSB0");
    // A word with a blank or a quote in it is quoted, and so is the empty word, which would
    // otherwise vanish from the line.
    EXPECT_EQ(traceWord("/tmp/my vcm"), "\"/tmp/my vcm\"");
    EXPECT_EQ(traceWord("a\"b"), "\"a\\\"b\"");
    EXPECT_EQ(traceWord(""), "\"\"");
}

// What a well-formed line must be read as. The bytes stay empty for all kinds but Received and
// Sent.
struct LineCase {
    const char* text;
    TraceLineKind kind;
    std::int64_t micros;
    Bytes bytes;
};

// The header has no time and reads as 0. Opening and losing a device have kinds of their own,
// while close, check and key lines are all Other but keep their time.
const LineCase LineCases[] = {
    {"VANTOLIX-TRACE 1 VANTOLIX 6.00d 2026-12-21 13:05:12 +0000 COM1=/dev/ttyS0 COM2=/dev/ttyS1 args:",
     TraceLineKind::Header,
     0,
     {}},
    {"12.345678 < ACK", TraceLineKind::Received, 12345678, {6}},
    {"0.000001 > SOH", TraceLineKind::Sent, 1, {1}},
    {"1.500000 open /dev/ttyUSB0 1200 8N1 raw", TraceLineKind::Open, 1500000, {}},
    {"2.000000 gone /dev/ttyUSB0 errno 5 (Input/output error)", TraceLineKind::Gone, 2000000, {}},
    {"3.000000 check header failed: sum 0x5A, should be 0x00", TraceLineKind::Other, 3000000, {}},
    {"3.000000 key Esc (abort confirmed)", TraceLineKind::Other, 3000000, {}},
    {"4.000000 close /dev/ttyUSB0", TraceLineKind::Other, 4000000, {}},
};

TEST(TraceFormat, LinesAreReadByTheirEventWord) {
    for (const LineCase& c : LineCases) {
        TraceLine line;
        std::string error;
        // ASSERT, so that the fields of a line that could not be read are never compared.
        ASSERT_TRUE(parseTraceLine(c.text, line, error)) << c.text << ": " << error;
        EXPECT_EQ(line.kind, c.kind) << c.text;
        EXPECT_EQ(line.micros, c.micros) << c.text;
        EXPECT_EQ(line.bytes, c.bytes) << c.text;
    }
}

struct BadLine {
    const char* text;
    const char* error;  // what the message must say
};

// The time needs exactly six decimals: one is refused, and so are seven. Tokens are parted by
// exactly one blank, so two blanks fail, and so does a quoted text joined to a name.
const BadLine BadLines[] = {
    {"0.1 > ENQ", "expected the time in seconds with six decimals"},
    {"> ENQ", "expected the time in seconds with six decimals"},
    {"1.0000001 > ENQ", "expected the time in seconds with six decimals"},
    {"1.000000 > FOO", "expected a byte name (NUL to US, DEL), 0xHH or quoted text, found 'FOO'"},
    {"1.000000 > 0xG1", "found '0xG1'"},
    {"1.000000 < \"AB", "expected the closing \" of a quoted text"},
    {"1.000000 < \"A\\q\"", "expected \\\" or \\\\ after a backslash"},
    {"1.000000 >", "expected at least one byte"},
    {"1.000000 >  ENQ", "expected one blank between two byte tokens"},
    {"1.000000 < ACK\"12\"", "found 'ACK\"12\"'"},
    {"1.000000 frob x", "expected an event (>, <, open, open-failed, close, gone"},
    {"VANTOLIX-TRACE 2 VANTOLIX 7.00a", "expected the header of trace format 1"},
};

TEST(TraceFormat, MalformedLinesSayWhatWasExpected) {
    for (const BadLine& c : BadLines) {
        TraceLine line;
        std::string error;
        EXPECT_FALSE(parseTraceLine(c.text, line, error)) << c.text;
        // Looks for a part of the message only, so the wording around it may change without
        // breaking the test.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave: " << error;
    }
}

}  // namespace
