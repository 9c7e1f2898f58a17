// Writing and reading the lines of a serial line trace.
#include "sim/trace_format.h"
#include "platform/ascii.h"

#include <cstdio>
#include <cstring>

namespace {

// Both the size of ControlName and the limit below which appendTraceByte indexes it, so the two
// cannot drift apart.
constexpr int ControlNames = 32;
constexpr std::uint8_t ByteDel = 127;
constexpr std::int64_t MicrosPerSecond = 1000000;
constexpr int MicroDigits = 6;

// The ASCII names of the bytes 0 to 31.
constexpr const char* ControlName[ControlNames] = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT", "LF",  "VT",  "FF", "CR", "SO", "SI",
    "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM", "SUB", "ESC", "FS", "GS", "RS", "US"};
constexpr const char* DelName = "DEL";

// The event words and what a line of each is.
struct EventWord {
    // Compared with the whole word after the time, so "open-failed" is not taken for "open".
    const char* word;
    TraceLineKind kind;
};

// Words mapped to Other are accepted and their details left unread; a word that is not in this
// table makes the line an error.
constexpr EventWord EventWords[] = {
    {TraceSent, TraceLineKind::Sent},     {TraceReceived, TraceLineKind::Received},
    {TraceOpen, TraceLineKind::Open},     {TraceOpenFailed, TraceLineKind::Other},
    {TraceClose, TraceLineKind::Other},   {TraceGone, TraceLineKind::Gone},
    {TraceIoError, TraceLineKind::Other}, {TraceKind, TraceLineKind::Other},
    {TraceBlock, TraceLineKind::Other},   {TraceCheck, TraceLineKind::Other},
    {TraceKey, TraceLineKind::Other},     {TraceLink, TraceLineKind::Other},
    {TraceResult, TraceLineKind::Other},  {TraceFiles, TraceLineKind::Other},
};

// Used just for the error message in parseTraceLine. It is kept by hand, so a word added to
// EventWords has to be added here too.
constexpr const char* EventWordList =
    ">, <, open, open-failed, close, gone, io-error, kind, block, check, key, link, result or files";

// 0x20 to 0x7E, the blank included. Bytes from 0x80 up fail the test, which is why callers cast a
// char to an unsigned byte first.
bool printable(std::uint8_t byte) { return byte >= 0x20 && byte < ByteDel; }

// Escapes the two characters that takeQuoted treats specially, so that a quote in the data does
// not end the text early.
void appendQuoted(std::string& out, char c) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
}

// A byte name or 0xHH; -1 for anything else.
int namedByte(const std::string& token) {
    for (int b = 0; b < ControlNames; ++b)
        if (token == ControlName[b]) return b;
    if (token == DelName) return ByteDel;
    // Any byte value may be written this way, also one that has a name: 0x06 and ACK both give 6.
    if (token.size() == 4 && token[0] == '0' && token[1] == 'x') {
        int high = hexDigitValue(token[2]), low = hexDigitValue(token[3]);
        if (high >= 0 && low >= 0) return 16 * high + low;
    }
    return -1;
}

// A quoted text starting at `at` (the opening quote); `at` ends after the closing one.
bool takeQuoted(const std::string& s, std::size_t& at, std::vector<std::uint8_t>& bytes, std::string& error) {
    // The loop starts by stepping over the opening quote, so `at` must stand on it when this is
    // called.
    for (++at; at < s.size(); ++at) {
        char c = s[at];
        if (c == '"') {
            ++at;
            return true;
        }
        if (c == '\\') {
            if (at + 1 >= s.size() || (s[at + 1] != '"' && s[at + 1] != '\\')) {
                error = "expected \\\" or \\\\ after a backslash in quoted text";
                return false;
            }
            // Steps onto the escaped character, which is then stored like any other; the backslash
            // itself is dropped.
            c = s[++at];
        }
        bytes.push_back(static_cast<std::uint8_t>(c));
    }
    error = "expected the closing \" of a quoted text";
    return false;
}

// "<seconds>.<six digits>" at the start of the line; `at` ends after it.
bool takeTime(const std::string& s, std::size_t& at, std::int64_t& micros) {
    std::int64_t seconds = 0;
    std::size_t start = at;
    while (at < s.size() && isAsciiDigit(s[at]) && at - start < 12) seconds = 10 * seconds + (s[at++] - '0');
    if (at == start || at >= s.size() || s[at] != '.') return false;
    ++at;
    std::int64_t fraction = 0;
    // Exactly six digits, so the fraction is already in microseconds: "12.345678" gives 12 *
    // 1000000 + 345678 = 12345678.
    for (int d = 0; d < MicroDigits; ++d) {
        if (at >= s.size() || !isAsciiDigit(s[at])) return false;
        fraction = 10 * fraction + (s[at++] - '0');
    }
    micros = seconds * MicrosPerSecond + fraction;
    // The time must be followed by a blank or the end of the line; a seventh decimal is refused
    // here.
    return at < s.size() ? s[at] == ' ' : true;
}

}  // namespace

// Printable bytes in a row share one quoted text, and any other byte closes it first. The bytes 06
// 41 42 1A become ACK "AB" SUB. The caller keeps `inText` between calls and must finish with
// closeTraceText, or the last quote stays open.
void appendTraceByte(std::string& tokens, bool& inText, std::uint8_t byte) {
    if (printable(byte)) {
        if (!inText) {
            // An empty `tokens` means this is the first token; parseTraceBytes refuses a leading
            // blank.
            if (!tokens.empty()) tokens.push_back(' ');
            tokens.push_back('"');
            inText = true;
        }
        appendQuoted(tokens, static_cast<char>(byte));
        return;
    }
    closeTraceText(tokens, inText);
    if (!tokens.empty()) tokens.push_back(' ');
    if (byte < ControlNames) {
        tokens += ControlName[byte];
    } else if (byte == ByteDel) {
        tokens += DelName;
    } else {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", byte);
        tokens += hex;
    }
}

// Does nothing but clear the flag when no text is open, so it can be called at any point.
void closeTraceText(std::string& tokens, bool& inText) {
    if (inText) tokens.push_back('"');
    inText = false;
}

std::string traceBytesText(const std::uint8_t* bytes, std::size_t count) {
    std::string tokens;
    bool inText = false;
    for (std::size_t i = 0; i < count; ++i) appendTraceByte(tokens, inText, bytes[i]);
    closeTraceText(tokens, inText);
    return tokens;
}

std::string traceWord(const std::string& text) {
    // An empty text is written as "" so that it still takes up a place on the line.
    bool plain = !text.empty();
    for (char c : text)
        if (c == ' ' || c == '"' || c == '\\' || !printable(static_cast<std::uint8_t>(c))) plain = false;
    if (plain) return text;
    std::string out = "\"";
    for (char c : text) {
        // Where char is signed, a byte such as 0xE9 would be negative and print as a longer hex
        // number without this cast.
        auto byte = static_cast<std::uint8_t>(c);
        if (printable(byte)) {
            appendQuoted(out, c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        }
    }
    return out + "\"";
}

std::string traceTimeText(std::int64_t micros) {
    // A negative value would put a minus sign into the remainder as well and spoil the six-digit
    // field.
    if (micros < 0) micros = 0;
    char text[40];
    std::snprintf(text, sizeof text, "%lld.%06lld", static_cast<long long>(micros / MicrosPerSecond),
                  static_cast<long long>(micros % MicrosPerSecond));
    return text;
}

// Expects exactly one blank between tokens and none at either end. On failure `bytes` holds what
// was read before the bad token.
bool parseTraceBytes(const std::string& tokens, std::vector<std::uint8_t>& bytes, std::string& error) {
    std::size_t at = 0;
    bytes.clear();
    while (at < tokens.size()) {
        if (tokens[at] == '"') {
            if (!takeQuoted(tokens, at, bytes, error)) return false;
        } else {
            std::size_t end = tokens.find(' ', at);
            if (end == std::string::npos) end = tokens.size();
            std::string token = tokens.substr(at, end - at);
            // Happens when a blank stands where a token should begin: at the very start or after a
            // blank already consumed below.
            if (token.empty()) {
                error = "expected one blank between two byte tokens";
                return false;
            }
            int byte = namedByte(token);
            if (byte < 0) {
                error = "expected a byte name (NUL to US, DEL), 0xHH or quoted text, found '" + token + "'";
                return false;
            }
            bytes.push_back(static_cast<std::uint8_t>(byte));
            at = end;
        }
        if (at < tokens.size()) {
            // Also catches a token glued to a closing quote, as in "AB"SUB, and a blank with
            // nothing after it.
            if (tokens[at] != ' ' || at + 1 == tokens.size()) {
                error = "expected one blank between two byte tokens";
                return false;
            }
            ++at;
        }
    }
    // Reached for an empty string and also for a lone "", which is well formed but holds no byte.
    // Replay relies on this: it indexes the first byte of a command without checking.
    if (bytes.empty()) {
        error = "expected at least one byte after the direction";
        return false;
    }
    return true;
}

bool parseTraceLine(const std::string& text, TraceLine& line, std::string& error) {
    line = TraceLine{};
    if (text.rfind(TraceMagic, 0) == 0) {
        std::string version = std::string(TraceMagic) + " " + std::to_string(TraceFormatVersion);
        // The character after the version must be a blank or the end of the line; otherwise format
        // 12 would pass as format 1.
        if (text.rfind(version, 0) != 0 || (text.size() > version.size() && text[version.size()] != ' ')) {
            error =
                "expected the header of trace format " + std::to_string(TraceFormatVersion) + " (" + version + " ...)";
            return false;
        }
        line.kind = TraceLineKind::Header;
        return true;
    }
    std::size_t at = 0;
    if (!takeTime(text, at, line.micros)) {
        error = "expected the time in seconds with six decimals (12.345678) at the start of the line, or a " +
                std::string(TraceMagic) + " header";
        return false;
    }
    // For a line that ends after its time this lies past the end of the text, hence the size test
    // before substr below; the word is then empty and reported as an unknown event.
    std::size_t wordStart = at + 1;
    std::size_t wordEnd = text.find(' ', wordStart);
    if (wordEnd == std::string::npos) wordEnd = text.size();
    std::string word = wordStart < text.size() ? text.substr(wordStart, wordEnd - wordStart) : "";
    for (const EventWord& e : EventWords) {
        if (word != e.word) continue;
        line.kind = e.kind;
        // Bytes are parsed for the two directions alone; for other events the kind and the time
        // are all that is kept.
        if (e.kind != TraceLineKind::Sent && e.kind != TraceLineKind::Received) return true;
        std::string tokens = wordEnd < text.size() ? text.substr(wordEnd + 1) : "";
        return parseTraceBytes(tokens, line.bytes, error);
    }
    error = "expected an event (" + std::string(EventWordList) + ") after the time, found '" + word + "'";
    return false;
}
