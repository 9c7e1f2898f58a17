// The terminal's background: COLORFGBG, the colour of an OSC 11 answer, and the answers
// taken out of the input with every key around them kept, however the reads cut them.
#include "console/terminal_background.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

constexpr auto Unknown = TerminalBackground::Unknown;
constexpr auto Dark = TerminalBackground::Dark;
constexpr auto Light = TerminalBackground::Light;

// This answer ends in ESC backslash and the black one in BEL, so the two constants cover both
// endings an OSC answer may have.
const std::string WhiteAnswer = "\x1b]11;rgb:ffff/ffff/ffff\x1b\\";
const std::string BlackAnswerBell = "\x1b]11;rgb:0000/0000/0000\x07";
// A primary device attributes answer: ESC, [ and ?, numbers, then c. In the input table, the rows
// that hold it end with pending false and the rows without it end with pending true, whatever
// colour was found.
const std::string Attributes = "\x1b[?64;1;2;6;9;15;18;21;22c";

struct ColorFgBgCase {
    const char* value;
    TerminalBackground want;
};

// Only the field after the last semicolon decides, so "0;default;15" is Light by its 15. Of the
// numbers tried, 0, 4 and 8 are dark and 7, 9 and 15 light. A last field that is empty, not a
// number or above 15 gives Unknown, as does a null pointer.
TEST(TerminalBackground, ColorFgBgNamesTheBackgroundByItsLastField) {
    const ColorFgBgCase cases[] = {
        {"15;0", Dark},         {"0;15", Light},  {"0;7", Light},  {"15;8", Dark},          {"0;default;15", Light},
        {"15;default;0", Dark}, {"7;4", Dark},    {"0;9", Light},  {"15;default", Unknown}, {"", Unknown},
        {"0;16", Unknown},      {"0;x", Unknown}, {"0;", Unknown}, {"0;123", Unknown},
    };
    for (const ColorFgBgCase& c : cases) EXPECT_EQ(backgroundFromColorFgBg(c.value), c.want) << c.value;
    EXPECT_EQ(backgroundFromColorFgBg(nullptr), Unknown);
}

struct ColourCase {
    const char* colour;
    TerminalBackground want;
};

// Each component is scaled by its own digit count: "f" means full just as "ffff" does, while five
// digits are refused. The grey 7fff is 32767 of 65535, just under half, and 8ccc is 36044, about
// 0.55. Green alone passes half but red with blue does not, so a plain average of the three would
// fail here. The rgba form needs its fourth component.
TEST(TerminalBackground, TheColourOfTheAnswerIsLightAboveHalfItsLuminance) {
    const ColourCase cases[] = {
        {"rgb:ffff/ffff/ffff", Light},  // xterm's default
        {"rgb:fdfd/f6f6/e3e3", Light},  // a light theme's cream
        {"rgb:f/f/f", Light},
        {"rgb:ff/ff/ff", Light},
        {"rgb:0000/0000/0000", Dark},
        {"rgb:2e2e/3434/3636", Dark},
        {"rgb:0000/ffff/0000", Light},  // pure green is bright
        {"rgb:ffff/0000/ffff", Dark},   // magenta is not
        {"rgb:7fff/7fff/7fff", Dark},
        {"rgb:8ccc/8ccc/8ccc", Light},
        {"rgba:ffff/ffff/ffff/ffff", Light},
        {"rgb:ffff/ffff", Unknown},
        {"rgb:fffff/0/0", Unknown},
        {"rgb:gg/00/00", Unknown},
        {"rgb://", Unknown},
        {"#ffffff", Unknown},
        {"", Unknown},
        {"rgba:ffff/ffff/ffff", Unknown},
    };
    for (const ColourCase& c : cases) EXPECT_EQ(backgroundOfColour(c.colour), c.want) << c.colour;
}

struct InputCase {
    const char* name;
    // Where one string ends and the next begins is part of the case: an answer may be split at
    // that point.
    std::vector<std::string> reads;  // what each read of the terminal gave
    std::string keys;                // what must reach the key parser
    TerminalBackground background;
    // True while the attributes answer has not come. A colour alone leaves the query pending, even
    // when it has already set the background.
    bool stillPending;
};

// Each row feeds its reads in order to one query, then compares the keys let through, the
// background and the pending flag. Rows that only resemble an answer expect their bytes back
// unchanged.
TEST(TerminalBackground, AnswersLeaveTheInputAndEveryKeyAroundThemStays) {
    const InputCase cases[] = {
        {"both answers alone", {WhiteAnswer + Attributes}, "", Light, false},
        {"BEL ends the colour", {BlackAnswerBell + Attributes}, "", Dark, false},
        {"keys before, between and after", {"d" + WhiteAnswer + "x" + Attributes + "\r"}, "dx\r", Light, false},
        {"an arrow and Esc around the answer", {"\x1b[A" + WhiteAnswer + "\x1b"}, "\x1b[A\x1b", Light, true},
        {"only the attributes (no OSC 11)", {"v" + Attributes}, "v", Unknown, false},
        {"cut inside the colour", {"a\x1b]11;rgb:ff", "ff/ffff/ffff\x1b\\b"}, "ab", Light, true},
        {"cut between ESC and backslash", {"\x1b]11;rgb:0/0/0\x1b", "\\" + Attributes}, "", Dark, false},
        {"cut after the ESC of the attributes", {WhiteAnswer + "\x1b", "[?1;2c"}, "", Light, false},
        {"cut byte by byte",
         [] {
             // One string per byte, so that every possible cut inside both answers is tried in a
             // single row.
             std::vector<std::string> one;
             for (char c : "k" + WhiteAnswer + Attributes + "j") one.push_back(std::string(1, c));
             return one;
         }(),
         "kj", Light, false},
        {"an unknown colour is no answer to act on", {"\x1b]11;cmy:1/2/3\x07" + Attributes}, "", Unknown, false},
        {"Alt+] stays a key", {"\x1b]q"}, "\x1b]q", Unknown, true},
        {"another OSC answer stays input", {"\x1b]10;rgb:0/0/0\x07"}, "\x1b]10;rgb:0/0/0\x07", Unknown, true},
        {"a control byte inside is no answer", {"\x1b]11;rgb\r"}, "\x1b]11;rgb\r", Unknown, true},
        {"a secondary attributes answer is no answer", {"\x1b[>1;10;0c"}, "\x1b[>1;10;0c", Unknown, true},
        {"an endless colour is no answer",
         {"\x1b]11;" + std::string(80, 'f') + "\x07"},
         "\x1b]11;" + std::string(80, 'f') + "\x07",
         Unknown,
         true},
    };
    for (const InputCase& c : cases) {
        BackgroundQuery q;
        // No question is sent here, so the test itself marks one as awaiting its answer.
        q.pending = true;
        std::string keys;
        // Hold keeps back a tail that could still become an answer, so the keys are joined over
        // all reads before they are compared.
        for (const std::string& read : c.reads) keys += takeTerminalAnswers(q, read, SplitAnswers::Hold);
        // The last read may end in bytes that are still held. In the arrow and Esc row the final
        // ESC could open another answer, and it reaches the keys only through this call.
        keys += releaseHeldBytes(q);
        EXPECT_EQ(keys, c.keys) << c.name;
        EXPECT_EQ(q.background, c.background) << c.name;
        EXPECT_EQ(q.pending, c.stillPending) << c.name;
        EXPECT_TRUE(q.held.empty()) << c.name;
    }
}

TEST(TerminalBackground, HeldBytesComeBackAsKeysWhenTheWaitEnds) {
    BackgroundQuery q;
    q.pending = true;
    // The y passes at once, but the ESC after it may be the first byte of an answer and is held.
    EXPECT_EQ(takeTerminalAnswers(q, "y\x1b", SplitAnswers::Hold), "y");
    EXPECT_EQ(q.held, "\x1b");
    EXPECT_EQ(releaseHeldBytes(q), "\x1b");  // the user's Esc
    EXPECT_TRUE(q.held.empty());
}

// PassOn gives an unfinished answer to the keys in the same call, so nothing carries over to the
// next read. The third read is recognised because it holds both answers whole.
TEST(TerminalBackground, AfterTheWaitOnlyWholeAnswersAreTaken) {
    BackgroundQuery q;
    q.pending = true;
    // A lone Esc is the user's at once, not held for an answer that may never come.
    EXPECT_EQ(takeTerminalAnswers(q, "\x1b", SplitAnswers::PassOn), "\x1b");
    // The beginning of a real answer goes through as keys too, since its end is not in this read.
    EXPECT_EQ(takeTerminalAnswers(q, "\x1b]11;rgb:ff", SplitAnswers::PassOn), "\x1b]11;rgb:ff");
    EXPECT_TRUE(q.held.empty());
    // A late answer that comes whole is still taken.
    EXPECT_EQ(takeTerminalAnswers(q, "n" + WhiteAnswer + Attributes, SplitAnswers::PassOn), "n");
    EXPECT_EQ(q.background, Light);
    EXPECT_FALSE(q.pending);
}

}  // namespace
