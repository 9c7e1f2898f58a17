// Shared pieces of the checks.
#include "fuzz/fuzz_support.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

// Ends the process through abort, so a failed check never returns to its caller and no destructors
// run.
void failCheck(const char* check, const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", check, what.c_str());
    std::fflush(stderr);
    std::abort();
}

// Gives the bytes before the next separator and steps over it, so it lands in neither part:
// "ab,cd" split at a comma gives "ab", then "cd". Without a separator the rest is returned, and at
// the end of the input an empty string.
std::string FuzzInput::partUntil(char separator) {
    std::size_t from = at;
    while (at < size && data[at] != static_cast<std::uint8_t>(separator)) ++at;
    std::string text(reinterpret_cast<const char*>(data + from), at - from);
    // Only a separator that was found is skipped; at therefore never passes size, and size - at in
    // take cannot wrap around.
    if (at < size) ++at;
    return text;
}

std::string FuzzInput::take(std::size_t n) {
    // Comparing with what is left, not at + n with size, keeps a huge n from overflowing.
    if (n > size - at) n = size - at;
    std::string text(reinterpret_cast<const char*>(data + at), n);
    at += n;
    return text;
}

std::string screenText(const Console& c) {
    std::string text;
    for (int row = 1; row <= ScreenRows; ++row) text += screenRow(c, row) + "\n";
    return text;
}

// Compares whole runs of letters, ignoring case, so "info" passes while "-NaN" is caught.
bool showsNonFinite(std::string_view text) {
    // printf writes them as words of their own: "inf", "-nan", "$inf/l".
    auto isLetter = [](char ch) { return std::isalpha(static_cast<unsigned char>(ch)) != 0; };
    auto same = [](std::string_view word, std::string_view lower) {
        if (word.size() != lower.size()) return false;
        for (std::size_t i = 0; i < word.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(word[i])) != lower[i]) return false;
        return true;
    };
    std::size_t i = 0;
    while (i < text.size()) {
        if (!isLetter(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && isLetter(text[end])) ++end;
        std::string_view word = text.substr(i, end - i);
        if (same(word, "inf") || same(word, "nan") || same(word, "infinity")) return true;
        i = end;
    }
    return false;
}

std::string printable(std::string_view bytes) {
    std::string out;
    for (char ch : bytes) {
        auto b = static_cast<unsigned char>(ch);
        // The backslash is escaped too, as \x5C, so different bytes never print as the same text.
        if (b >= 0x20 && b < 0x7F && b != '\\') {
            out.push_back(ch);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        }
    }
    return out;
}

void pressFuzzKeys(MemoryTerminal& terminal, std::string_view bytes) {
    static constexpr NamedKey Named[] = {
        NamedKey::Up,     NamedKey::Down,     NamedKey::Left,     NamedKey::Right,  NamedKey::Home, NamedKey::End,
        NamedKey::PageUp, NamedKey::PageDown, NamedKey::Insert,   NamedKey::Delete, NamedKey::F1,   NamedKey::F2,
        NamedKey::F3,     NamedKey::F10,      NamedKey::ShiftTab, NamedKey::Tab,
    };
    constexpr std::uint8_t FirstNamed = 0xE0;
    constexpr std::size_t NamedCount = sizeof Named / sizeof Named[0];
    for (char ch : bytes) {
        auto b = static_cast<std::uint8_t>(ch);
        if (b < FirstNamed) {
            pressKey(terminal, charKey(ch));
        } else {
            // The 32 values from 0xE0 up cover the 16 keys twice, the second time with the first
            // flag set: 0xF3 gives n = 19, so entry 3 (Right) with the flag true.
            std::size_t n = b - FirstNamed;
            pressKey(terminal, namedKey(Named[n % NamedCount], (n / NamedCount) & 1, false, false));
        }
    }
}

namespace {

FrameLog& logOf(void* context) { return *static_cast<FrameLog*>(context); }

// The console presents its buffer before every key wait and every pause.
void presentLogged(void* context, const Console& c) {
    logOf(context).frames.push_back(screenText(c));
    logOf(context).inner.present(logOf(context).inner.context, c);
}

int readLogged(void* context, KeyEvent& e, int timeoutMs) {
    return logOf(context).inner.readEvent(logOf(context).inner.context, e, timeoutMs);
}

bool waitingLogged(void* context) { return logOf(context).inner.eventWaiting(logOf(context).inner.context); }
void bellLogged(void* context) { logOf(context).inner.bell(logOf(context).inner.context); }
int fdLogged(void* context) { return logOf(context).inner.inputFd(logOf(context).inner.context); }

}  // namespace

// Puts this log between the console and its backend. The backend keeps a pointer to the log, which
// must stay in place while the console uses it. Attaching the same log twice would make inner call
// itself without end.
void FrameLog::attach(Console& c) {
    // Saved before the replacement, since every forwarded call needs the former functions and
    // their context.
    inner = c.backend;
    c.backend = TerminalBackend{this, presentLogged, readLogged, waitingLogged, bellLogged, fdLogged};
}
