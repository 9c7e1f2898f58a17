// The terminal's own background colour, so the program's white on black can be drawn in
// the terminal's default colours where those are dark (no colour bytes for plain text)
// and explicitly where they are light. Two sources: COLORFGBG, which some terminals set
// ("15;0", "0;default;15"), and the terminal's answer to the background colour query
// (OSC 11), asked together with the device attributes query (DA1), which every terminal
// of the VT100 line answers: its answer ends the wait at once on a terminal that does
// not answer OSC 11. No clock and no device here: the backend writes the query and
// feeds what it reads.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

enum class TerminalBackground { Unknown, Dark, Light };

// The two queries, background colour first, so the attributes answer comes last.
inline constexpr std::string_view BackgroundQueryBytes = "\x1b]11;?\x1b\\\x1b[c";
// Longer than this, the bytes after an ESC are no answer but keys (or noise).
constexpr std::size_t MaxTerminalReplyLength = 64;

// The background that COLORFGBG names: colour numbers 7 and 9 to 15 are light, 0 to 6
// and 8 dark; Unknown when unset, "default" or not a number.
TerminalBackground backgroundFromColorFgBg(const char* value);

// The background of an OSC 11 colour ("rgb:RRRR/GGGG/BBBB", one to four hex digits a
// component; "rgba:" with a fourth component): light when its luminance is above half.
TerminalBackground backgroundOfColour(std::string_view colour);

struct BackgroundQuery {
    bool pending = false;  // asked, and the attributes answer that closes it not yet seen
    TerminalBackground background = TerminalBackground::Unknown;
    std::string held;  // an answer begun at the end of the bytes read so far
};

enum class SplitAnswers { Hold, PassOn };

// Takes the terminal's answers out of input bytes and gives back the rest, the keys,
// in their order. An OSC 11 answer sets the background, the attributes answer ends the
// query. With Hold, bytes at the end that may begin an answer are kept for the next
// call; with PassOn only whole answers are taken (a lone ESC at the end stays Esc).
std::string takeTerminalAnswers(BackgroundQuery& q, std::string_view bytes, SplitAnswers split);

// The bytes kept by Hold, given back as keys (the wait for the answer is over).
std::string releaseHeldBytes(BackgroundQuery& q);
