// The text of a trace of the serial line, both ways: how vantolix writes its lines and
// how vcm-sim reads them back for a replay.
//
//   VANTOLIX-TRACE 1 <version> <date> <time> <zone> COM1=<path> COM2=<path> args: <options>
//   <seconds>.<micros> <event> <details>
//
// Byte lines are "> " (sent by the program) or "< " (received from the module) followed
// by tokens: a control byte by its ASCII name (ENQ, ACK, SUB ...), printable text in
// double quotes (\" and \\ inside), any other byte as 0xHH.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char* TraceMagic = "VANTOLIX-TRACE";
inline constexpr int TraceFormatVersion = 1;

// The words that may follow the time of an event line.
inline constexpr const char* TraceSent = ">";
inline constexpr const char* TraceReceived = "<";
inline constexpr const char* TraceOpen = "open";
inline constexpr const char* TraceOpenFailed = "open-failed";
inline constexpr const char* TraceClose = "close";
inline constexpr const char* TraceGone = "gone";
inline constexpr const char* TraceIoError = "io-error";
inline constexpr const char* TraceKind = "kind";
inline constexpr const char* TraceBlock = "block";
inline constexpr const char* TraceCheck = "check";
inline constexpr const char* TraceKey = "key";
inline constexpr const char* TraceLink = "link";
inline constexpr const char* TraceResult = "result";
inline constexpr const char* TraceFiles = "files";

// Appends one byte to a run of tokens; `inText` says whether a quoted text is open.
void appendTraceByte(std::string& tokens, bool& inText, std::uint8_t byte);
// Closes a quoted text left open by appendTraceByte.
void closeTraceText(std::string& tokens, bool& inText);
// The tokens of a run of bytes.
std::string traceBytesText(const std::uint8_t* bytes, std::size_t count);
// A path or other text as one token: as it stands when it holds no blank, quote,
// backslash or control character, otherwise quoted.
std::string traceWord(const std::string& text);
// "12.345678": microseconds as seconds.
std::string traceTimeText(std::int64_t micros);

enum class TraceLineKind { Header, Sent, Received, Open, Gone, Other };

struct TraceLine {
    TraceLineKind kind = TraceLineKind::Other;
    std::int64_t micros = 0;
    std::vector<std::uint8_t> bytes;  // Sent, Received
};

// One line of a trace (without its line feed). False with `error` saying what was
// expected where.
bool parseTraceLine(const std::string& text, TraceLine& line, std::string& error);
// The tokens after "> " or "< " into bytes.
bool parseTraceBytes(const std::string& tokens, std::vector<std::uint8_t>& bytes, std::string& error);
