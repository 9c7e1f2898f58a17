/*
 * Decides whether the terminal's background is light or dark, from an environment value or from a
 * colour answer found among the input bytes. takeTerminalAnswers puts the held bytes before the
 * new ones and goes from ESC to ESC; answerAt tries two answer shapes at each, and takeAnswer
 * records a whole answer in the caller's BackgroundQuery. Bytes that belong to no answer come back
 * as keys. What must last between calls is in that query, so an answer split over two reads joins
 * up when both calls get the same one.
 */
#include "console/terminal_background.h"

#include <cstdint>
#include <vector>

namespace {

constexpr char Esc = '\x1b';
constexpr char Bell = '\x07';
constexpr std::string_view ColourAnswerStart = "\x1b]11;";
constexpr std::string_view AttributesAnswerStart = "\x1b[?";
constexpr std::string_view StringTerminator = "\x1b\\";

constexpr int LightGrey = 7;
constexpr int DarkGrey = 8;
constexpr int LastPcColour = 15;
// Also keeps the shift in componentShare at 16 bits or less.
constexpr std::size_t MaxHexDigits = 4;
// Relative luminance of the sRGB primaries.
constexpr double RedWeight = 0.2126, GreenWeight = 0.7152, BlueWeight = 0.0722;
constexpr double LightFrom = 0.5;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One component ("ffff", "8", "c0"): its share of full intensity, or -1.
double componentShare(std::string_view digits) {
    if (digits.empty() || digits.size() > MaxHexDigits) return -1;
    std::uint32_t value = 0;
    for (char c : digits) {
        int v = hexValue(c);
        if (v < 0) return -1;
        value = value * 16 + static_cast<std::uint32_t>(v);
    }
    // The largest value this many digits can hold, so widths can be mixed: "8" is 8/15 = 0.53 and
    // "c0" is 192/255 = 0.75.
    std::uint32_t full = (1u << (4 * digits.size())) - 1;
    return static_cast<double>(value) / full;
}

// The parts are views into `text`. There is at least one, and neighbouring separators give an
// empty part, which componentShare refuses.
std::vector<std::string_view> splitAt(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

// Begun means the bytes ran out inside a possible answer, None that they cannot be one.
enum class Answer { Colour, Attributes, Begun, None };

struct AnswerFound {
    Answer kind = Answer::None;
    // Bytes to take from the input, start and terminator included; 0 unless the answer is whole.
    std::size_t length = 0;
    std::string_view colour;  // the body: the colour of a Colour answer
};

enum class StartMatch { Whole, CutShort, Other };

// `text` begins with `start`, ends inside it, or is something else.
StartMatch startMatches(std::string_view text, std::string_view start) {
    // Compares just the part both have, so a lone ESC is CutShort for either answer.
    std::size_t n = text.size() < start.size() ? text.size() : start.size();
    if (text.substr(0, n) != start.substr(0, n)) return StartMatch::Other;
    return text.size() < start.size() ? StartMatch::CutShort : StartMatch::Whole;
}

AnswerFound notWhole(StartMatch start) {
    AnswerFound found;
    found.kind = start == StartMatch::CutShort ? Answer::Begun : Answer::None;
    return found;
}

// An answer: its start, the bytes of its body, and what ends it.
struct AnswerShape {
    std::string_view start;
    Answer kind;
    bool (*inBody)(char c);
    // The length of the end at `at`: 0 when there is none, TerminatorCutShort when the
    // bytes stop inside it.
    int (*endAt)(std::string_view text, std::size_t at);
};

// Negative, so it cannot be taken for a length or for "no end here".
constexpr int TerminatorCutShort = -1;

bool printable(char c) { return c >= ' ' && c <= '~'; }
bool parameterByte(char c) { return isDigit(c) || c == ';'; }

// BEL or ESC backslash.
int stringEndAt(std::string_view text, std::size_t at) {
    if (text[at] == Bell) return 1;
    if (text[at] != Esc) return 0;
    // The next read may bring the backslash, so this ESC is not yet refused.
    if (at + 1 == text.size()) return TerminatorCutShort;
    return text.substr(at, StringTerminator.size()) == StringTerminator ? static_cast<int>(StringTerminator.size()) : 0;
}

int attributesEndAt(std::string_view text, std::size_t at) { return text[at] == 'c' ? 1 : 0; }

// ESC ] 11 ; colour, the colour printable text; ESC [ ? parameters c, the attributes.
constexpr AnswerShape ColourAnswer{ColourAnswerStart, Answer::Colour, printable, stringEndAt};
constexpr AnswerShape AttributesAnswer{AttributesAnswerStart, Answer::Attributes, parameterByte, attributesEndAt};

AnswerFound answerOfShape(std::string_view text, const AnswerShape& shape) {
    StartMatch start = startMatches(text, shape.start);
    if (start != StartMatch::Whole) return notWhole(start);
    AnswerFound found;
    // With "ESC ]11;rgb:0/0/0 BEL" (no spaces) the start is 5 bytes and the body 9; BEL is found
    // at index 14 and the length is 15.
    for (std::size_t i = shape.start.size(); i < text.size() && i < MaxTerminalReplyLength; ++i) {
        // The end is tested before the body, since no terminator byte passes inBody.
        int end = shape.endAt(text, i);
        if (end == TerminatorCutShort) break;
        if (end > 0) {
            found.kind = shape.kind;
            found.colour = text.substr(shape.start.size(), i - shape.start.size());
            found.length = i + static_cast<std::size_t>(end);
            return found;
        }
        if (!shape.inBody(text[i])) return found;
    }
    // From 64 bytes on, an unfinished answer counts as keys, which keeps the held bytes below that
    // length.
    if (text.size() < MaxTerminalReplyLength) found.kind = Answer::Begun;
    return found;
}

// What the bytes from an ESC on are: a whole answer, the beginning of one, or keys.
AnswerFound answerAt(std::string_view text) {
    AnswerFound colour = answerOfShape(text, ColourAnswer);
    if (colour.kind == Answer::Colour) return colour;
    AnswerFound attributes = answerOfShape(text, AttributesAnswer);
    if (attributes.kind == Answer::Attributes) return attributes;
    if (colour.kind == Answer::Begun || attributes.kind == Answer::Begun) {
        AnswerFound begun;
        begun.kind = Answer::Begun;
        return begun;
    }
    return AnswerFound{};
}

// A colour that cannot be read leaves the earlier background in place. The colour answer does not
// end the query; the attributes answer does.
void takeAnswer(BackgroundQuery& q, const AnswerFound& found) {
    if (found.kind == Answer::Colour) {
        TerminalBackground background = backgroundOfColour(found.colour);
        if (background != TerminalBackground::Unknown) q.background = background;
    } else if (found.kind == Answer::Attributes) {
        q.pending = false;
    }
}

}  // namespace

TerminalBackground backgroundFromColorFgBg(const char* value) {
    if (value == nullptr) return TerminalBackground::Unknown;
    std::string_view text(value);
    // The background is the last field: "0;default;15" gives "15", and text without a semicolon is
    // taken whole.
    std::string_view last = text.substr(text.rfind(';') == std::string_view::npos ? 0 : text.rfind(';') + 1);
    // Two digits at most, so the sum below cannot overflow.
    if (last.empty() || last.size() > 2) return TerminalBackground::Unknown;
    int colour = 0;
    for (char c : last) {
        if (!isDigit(c)) return TerminalBackground::Unknown;
        colour = colour * 10 + (c - '0');
    }
    if (colour > LastPcColour) return TerminalBackground::Unknown;
    // The numbers do not run in order of brightness: 7 is light, 8 is dark, 9 to 15 are light
    // again.
    bool light = colour == LightGrey || colour > DarkGrey;
    return light ? TerminalBackground::Light : TerminalBackground::Dark;
}

TerminalBackground backgroundOfColour(std::string_view colour) {
    std::size_t colon = colour.find(':');
    if (colon == std::string_view::npos) return TerminalBackground::Unknown;
    std::string_view model = colour.substr(0, colon);
    std::vector<std::string_view> parts = splitAt(colour.substr(colon + 1), '/');
    // The fourth component of "rgba" must be there but its value is not read.
    bool known = (model == "rgb" && parts.size() == 3) || (model == "rgba" && parts.size() == 4);
    if (!known) return TerminalBackground::Unknown;
    double red = componentShare(parts[0]), green = componentShare(parts[1]), blue = componentShare(parts[2]);
    if (red < 0 || green < 0 || blue < 0) return TerminalBackground::Unknown;
    // Green weighs most: full red and green give 0.93, light, while full blue alone gives 0.07,
    // dark. Exactly half counts as dark.
    double luminance = RedWeight * red + GreenWeight * green + BlueWeight * blue;
    return luminance > LightFrom ? TerminalBackground::Light : TerminalBackground::Dark;
}

std::string takeTerminalAnswers(BackgroundQuery& q, std::string_view bytes, SplitAnswers split) {
    // `rest` and the answers found are views into this copy, so it must stay unchanged during the
    // loop.
    std::string text = q.held;
    text.append(bytes);
    q.held.clear();
    std::string keys;
    std::string_view rest(text);
    while (!rest.empty()) {
        std::size_t esc = rest.find(Esc);
        keys.append(rest.substr(0, esc));
        if (esc == std::string_view::npos) break;
        rest.remove_prefix(esc);
        AnswerFound found = answerAt(rest);
        // A lone ESC at the end is held too, so an Esc key press waits for the next call or for
        // releaseHeldBytes.
        if (found.kind == Answer::Begun && split == SplitAnswers::Hold) {
            q.held = std::string(rest);
            break;
        }
        if (found.kind == Answer::Colour || found.kind == Answer::Attributes) {
            takeAnswer(q, found);
            rest.remove_prefix(found.length);
            continue;
        }
        // Gives up just the ESC and searches on from the next byte, so an answer that starts later
        // is still found.
        keys.push_back(Esc);
        rest.remove_prefix(1);
    }
    return keys;
}

// The swap empties `held`, so the same bytes are not given back twice. `pending` is left as it is.
std::string releaseHeldBytes(BackgroundQuery& q) {
    std::string bytes;
    bytes.swap(q.held);
    return bytes;
}
