// The terminal input parser: sequences to key events, the delay for begun sequences,
// split delivery, and input it does not know.
#include "console/key_sequences.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

constexpr std::int64_t Later = 100000;  // far beyond any delay

// Turns an event into text so that two events compare as strings and a failed test prints
// something readable. Flags appear only when set: Ctrl+Up gives "scan=0x48 enh ctrl char=0". With
// byte-sized values the longest text is 37 characters, so the 96-byte buffer does not cut it
// short.
std::string describe(const KeyEvent& e) {
    char text[96];
    std::snprintf(text, sizeof text, "scan=0x%02X%s%s%s%s char=%d", e.scanCode, e.enhanced ? " enh" : "",
                  e.shift ? " shift" : "", e.ctrl ? " ctrl" : "", e.alt ? " alt" : "", e.character);
    return text;
}

// The expected key, kept as a plain aggregate so that a table row can be written in braces. The
// rows depend on the field order: {0x48, Y, N, Y, N, 0} is scan code 0x48, enhanced, with Ctrl and
// no character. Reordering the fields would silently change the meaning of the rows, because the
// flags are all bool.
struct Want {
    std::uint8_t scan;
    bool enhanced;
    bool shift, ctrl, alt;
    std::uint8_t character;
};

// Goes through a KeyEvent and the other overload, so expected and actual keys share one format and
// a change to the text cannot make them disagree.
std::string describe(const Want& w) {
    KeyEvent e;
    e.scanCode = w.scan;
    e.enhanced = w.enhanced;
    e.shift = w.shift;
    e.ctrl = w.ctrl;
    e.alt = w.alt;
    e.character = w.character;
    return describe(e);
}

// Empties the event queue in delivery order. Tests that call it repeatedly on one parser therefore
// compare just the keys that came since the previous call.
std::vector<std::string> takeAll(KeyParser& p) {
    std::vector<std::string> out;
    KeyEvent e;
    while (takeKeyEvent(p, e)) out.push_back(describe(e));
    return out;
}

// Feeds the bytes at once, without letting the delay pass.
std::vector<std::string> decodeAtOnce(std::string_view bytes, bool utf8 = true) {
    // A new parser for the call, so bytes left pending by one case cannot join the next.
    KeyParser p;
    initKeyParser(p, DefaultEscapeDelayMs, utf8);
    feedKeyBytes(p, bytes, 0);
    return takeAll(p);
}

// Feeds the bytes, then lets the delay pass with nothing more coming.
std::vector<std::string> decodeAndWait(std::string_view bytes, bool utf8 = true) {
    KeyParser p;
    initKeyParser(p, DefaultEscapeDelayMs, utf8);
    feedKeyBytes(p, bytes, 0);
    // Time 0 plus the default delay is long past at this moment, so an unfinished sequence has to
    // be resolved here, either into keys or into nothing.
    expireKeyBytes(p, Later);
    return takeAll(p);
}

// One-letter flags keep the table rows short enough to read as columns: enhanced, shift, ctrl,
// alt.
constexpr bool N = false;
constexpr bool Y = true;

// The bytes are a std::string because one row holds a NUL, which needs the s suffix to keep its
// length of 1. Rows for ESC and a letter or digit are written as two literals: a hex escape takes
// in the hex digits that follow it, so "\x1ba" would be read as one oversized character instead of
// ESC and 'a'.
struct Case {
    std::string bytes;
    Want want;
};

// Everything here is complete at once: no delay needed to decide it.
const std::vector<Case> completeCases = {
    // Arrows, CSI and SS3 forms.
    {"\x1b[A", {0x48, Y, N, N, N, 0}},
    {"\x1b[B", {0x50, Y, N, N, N, 0}},
    {"\x1b[C", {0x4D, Y, N, N, N, 0}},
    {"\x1b[D", {0x4B, Y, N, N, N, 0}},
    {"\x1bOA", {0x48, Y, N, N, N, 0}},
    {"\x1bOD", {0x4B, Y, N, N, N, 0}},
    // Home and End in all their forms.
    {"\x1b[H", {0x47, Y, N, N, N, 0}},
    {"\x1bOH", {0x47, Y, N, N, N, 0}},
    {"\x1b[1~", {0x47, Y, N, N, N, 0}},
    {"\x1b[7~", {0x47, Y, N, N, N, 0}},
    {"\x1b[F", {0x4F, Y, N, N, N, 0}},
    {"\x1bOF", {0x4F, Y, N, N, N, 0}},
    {"\x1b[4~", {0x4F, Y, N, N, N, 0}},
    {"\x1b[8~", {0x4F, Y, N, N, N, 0}},
    {"\x1b[2~", {0x52, Y, N, N, N, 0}},
    {"\x1b[3~", {0x53, Y, N, N, N, 0}},
    {"\x1b[5~", {0x49, Y, N, N, N, 0}},
    {"\x1b[6~", {0x51, Y, N, N, N, 0}},
    // xterm modifiers: 2 Shift, 3 Alt, 5 Ctrl, 6 Ctrl+Shift, 8 all three.
    {"\x1b[1;5A", {0x48, Y, N, Y, N, 0}},
    {"\x1b[1;2D", {0x4B, Y, Y, N, N, 0}},
    {"\x1b[1;3C", {0x4D, Y, N, N, Y, 0}},
    {"\x1b[1;6B", {0x50, Y, Y, Y, N, 0}},
    {"\x1b[1;8A", {0x48, Y, Y, Y, Y, 0}},
    {"\x1b[1;5H", {0x47, Y, N, Y, N, 0}},
    {"\x1b[1;5F", {0x4F, Y, N, Y, N, 0}},
    {"\x1b[3;5~", {0x53, Y, N, Y, N, 0}},
    {"\x1b[5;2~", {0x49, Y, Y, N, N, 0}},
    {"\x1b[2;3~", {0x52, Y, N, N, Y, 0}},
    // rxvt.
    {"\x1bOa", {0x48, Y, N, Y, N, 0}},
    {"\x1b[d", {0x4B, Y, Y, N, N, 0}},
    {"\x1b[3^", {0x53, Y, N, Y, N, 0}},
    {"\x1b[6$", {0x51, Y, Y, N, N, 0}},
    // Function keys.
    {"\x1bOP", {0x3B, N, N, N, N, 0}},
    {"\x1bOQ", {0x3C, N, N, N, N, 0}},
    {"\x1bOR", {0x3D, N, N, N, N, 0}},
    {"\x1bOS", {0x3E, N, N, N, N, 0}},
    {"\x1b[11~", {0x3B, N, N, N, N, 0}},
    {"\x1b[14~", {0x3E, N, N, N, N, 0}},
    {"\x1b[15~", {0x3F, N, N, N, N, 0}},
    {"\x1b[17~", {0x40, N, N, N, N, 0}},
    {"\x1b[21~", {0x44, N, N, N, N, 0}},
    {"\x1b[23~", {0x57, N, N, N, N, 0}},
    {"\x1b[24~", {0x58, N, N, N, N, 0}},
    {"\x1b[1;2P", {0x3B, N, Y, N, N, 0}},
    {"\x1b[1;5S", {0x3E, N, N, Y, N, 0}},
    {"\x1bO2Q", {0x3C, N, Y, N, N, 0}},
    {"\x1b[15;5~", {0x3F, N, N, Y, N, 0}},
    {"\x1b[24;3~", {0x58, N, N, N, Y, 0}},
    // The Linux console's F1-F5.
    {"\x1b[[A", {0x3B, N, N, N, N, 0}},
    {"\x1b[[E", {0x3F, N, N, N, N, 0}},
    // Shift+Tab has no character, so it arrives as 0, 15.
    {"\x1b[Z", {0x0F, N, Y, N, N, 0}},
    // Keys with a character.
    {"\x7f", {0x0E, N, N, N, N, 8}},
    {"\x08", {0x0E, N, N, N, N, 8}},
    {"\x1b[127;5u", {0x0E, N, N, Y, N, 127}},
    {"\r", {0x1C, N, N, N, N, 13}},
    {"\n", {0x1C, N, N, Y, N, 10}},
    {"\t", {0x0F, N, N, N, N, 9}},
    {"\x1bOM", {0x1C, Y, N, N, N, 13}},
    {"\x01", {0x1E, N, N, Y, N, 1}},
    {"\x03", {0x2E, N, N, Y, N, 3}},
    {"\x1a", {0x2C, N, N, Y, N, 26}},
    {"\x00"s, {0x03, N, N, Y, N, 0}},
    {"a", {0x1E, N, N, N, N, 'a'}},
    {"A", {0x1E, N, Y, N, N, 'A'}},
    {"1", {0x02, N, N, N, N, '1'}},
    {"0", {0x0B, N, N, N, N, '0'}},
    {" ", {0x39, N, N, N, N, ' '}},
    {"?", {0x35, N, Y, N, N, '?'}},
    // ESC as the Alt prefix: the character stays.
    {"\x1b"
     "a",
     {0x1E, N, N, N, Y, 'a'}},
    {"\x1b"
     "C",
     {0x2E, N, Y, N, Y, 'C'}},
    {"\x1b"
     "5",
     {0x06, N, N, N, Y, '5'}},
    {"\x1b\x7f", {0x0E, N, N, N, Y, 8}},
    {"\x1b\x1b[A", {0x48, Y, N, N, Y, 0}},
    // UTF-8 to code page 437.
    {"\xc3\xa9", {0, N, N, N, N, 0x82}},
    {"\xc3\xbc", {0, N, N, N, N, 0x81}},
    {"\xc2\xa3", {0, N, N, N, N, 0x9C}},
    {"\xc2\xbd", {0, N, N, N, N, 0xAB}},
    {"\x1b\xc3\xa9", {0, N, N, N, Y, 0x82}},
};

// No expiry is asked for here, so a sequence that the parser still held back would give no key and
// fail on the size. The size must be exactly 1 for a second reason: a sequence taken apart into
// its characters would give several keys.
TEST(KeySequences, EachSequenceGivesItsKeyAtOnce) {
    for (const Case& c : completeCases) {
        std::vector<std::string> got = decodeAtOnce(c.bytes);
        ASSERT_EQ(got.size(), 1u) << "bytes " << testing::PrintToString(c.bytes);
        EXPECT_EQ(got[0], describe(c.want)) << "bytes " << testing::PrintToString(c.bytes);
    }
}

// Walks the parser's own table, so a built-in sequence added later is covered without a change
// here. The cut runs from 1 to one less than the length: "\x1b[A" is delivered as 1+2 and as 2+1
// bytes, and the first of these leaves a bare ESC waiting.
TEST(KeySequences, EverySplitOfASequenceGivesTheSameKey) {
    KeyParser reference;
    initKeyParser(reference, DefaultEscapeDelayMs, true);
    for (const KeySequence& s : reference.table) {
        for (std::size_t cut = 1; cut < s.bytes.size(); ++cut) {
            // The reference is never fed, so its copy has the full table and nothing pending. That
            // gives a clean start for the cut without building the table again.
            KeyParser p = reference;
            feedKeyBytes(p, std::string_view(s.bytes).substr(0, cut), 0);
            // One millisecond before the deadline, the expiry must leave the first part pending.
            // If it gave up early, the ESC would come out as a key of its own.
            expireKeyBytes(p, DefaultEscapeDelayMs - 1);  // the rest comes just in time
            feedKeyBytes(p, std::string_view(s.bytes).substr(cut), DefaultEscapeDelayMs - 1);
            std::vector<std::string> got = takeAll(p);
            // Stops before got[0] is read, which would be out of range if no key had arrived.
            ASSERT_EQ(got.size(), 1u) << testing::PrintToString(s.bytes) << " cut at " << cut;
            EXPECT_EQ(got[0], describe(s.event)) << testing::PrintToString(s.bytes) << " cut at " << cut;
        }
    }
}

TEST(KeySequences, LoneEscIsDeliveredWhenTheDelayHasPassed) {
    KeyParser p;
    initKeyParser(p, DefaultEscapeDelayMs, true);
    // Starting at 1000 and not at 0 shows that the delay is counted from the arrival of the byte.
    feedKeyBytes(p, "\x1b", 1000);
    EXPECT_TRUE(takeAll(p).empty());
    expireKeyBytes(p, 1010);
    EXPECT_TRUE(takeAll(p).empty());
    // 10 ms of the delay are used up, so the rest of it remains. A caller can use this as the time
    // to wait for more input.
    EXPECT_EQ(millisUntilExpiry(p, 1010), DefaultEscapeDelayMs - 10);
    // The deadline itself counts as passed: expiry at exactly arrival plus delay delivers the key.
    expireKeyBytes(p, 1000 + DefaultEscapeDelayMs);
    EXPECT_EQ(takeAll(p), (std::vector<std::string>{describe(Want{0x01, N, N, N, N, 27})}));
    // With nothing pending there is no deadline, and -1 says so; 0 would mean that it is due now.
    EXPECT_EQ(millisUntilExpiry(p, 2000), -1);
}

TEST(KeySequences, EscThenALetterWithinTheDelayIsAltLetter) {
    KeyParser p;
    initKeyParser(p, DefaultEscapeDelayMs, true);
    feedKeyBytes(p, "\x1b", 0);
    // The ESC is still pending, so it becomes the Alt flag of this key and is not delivered
    // separately. No expiry is needed to decide it.
    feedKeyBytes(p, "k", 5);
    EXPECT_EQ(takeAll(p), (std::vector<std::string>{describe(Want{0x25, N, N, N, Y, 'k'})}));
}

TEST(KeySequences, AnArrowIsNeverEscEvenWhenTheRestIsReadLate) {
    // The program was busy: the rest of the sequence is fed long after the ESC, but no
    // expiry was asked for in between because the bytes were already waiting.
    KeyParser p;
    initKeyParser(p, DefaultEscapeDelayMs, true);
    feedKeyBytes(p, "\x1b", 0);
    // A late feed does not run out the delay by itself; that takes a call to expireKeyBytes.
    // Otherwise the ESC would be delivered alone and '[' and 'A' would follow as typed characters.
    feedKeyBytes(p, "[", 400);
    feedKeyBytes(p, "A", 800);
    expireKeyBytes(p, Later);
    EXPECT_EQ(takeAll(p), (std::vector<std::string>{describe(Want{0x48, Y, N, N, N, 0})}));
}

// What a begun sequence turns into depends on how far it got. ESC and one more character can be a
// real Alt key, so "\x1b[" becomes Alt+[. Two ESC bytes become two Esc keys. Something longer,
// such as "\x1b[1;5", was not typed by hand and gives no key.
TEST(KeySequences, BegunSequencesResolveWhenTheDelayRunsOut) {
    const std::string esc = describe(Want{0x01, N, N, N, N, 27});
    const struct {
        std::string bytes;
        std::size_t decidedAtOnce;  // keys known before the delay
        // The complete result, including the keys already decided: "ab\x1b" has two of them before
        // the delay and three in total.
        std::vector<std::string> want;
    } cases[] = {
        {"\x1b[", 0, {describe(Want{0x1A, N, N, N, Y, '['})}},
        {"\x1bO", 0, {describe(Want{0x18, N, Y, N, Y, 'O'})}},
        {"\x1b\x1b", 0, {esc, esc}},
        {"\x1b[1;5", 0, {}},
        {"\x1b[[", 0, {}},
        {"\xe2\x94", 0, {}},
        {"ab\x1b", 2, {describe(Want{0x1E, N, N, N, N, 'a'}), describe(Want{0x30, N, N, N, N, 'b'}), esc}},
    };
    for (const auto& c : cases) {
        KeyParser p;
        initKeyParser(p, DefaultEscapeDelayMs, true);
        feedKeyBytes(p, c.bytes, 0);
        // Looks at the queue without taking from it, so the early keys are still there for the
        // comparison after the expiry.
        EXPECT_EQ(p.events.size(), c.decidedAtOnce) << testing::PrintToString(c.bytes);
        EXPECT_NE(millisUntilExpiry(p, 0), -1) << testing::PrintToString(c.bytes);
        expireKeyBytes(p, DefaultEscapeDelayMs);
        EXPECT_EQ(takeAll(p), c.want) << testing::PrintToString(c.bytes);
        // Also matters where no key results: bytes left here would be joined to the next key that
        // is typed.
        EXPECT_TRUE(p.pending.empty()) << testing::PrintToString(c.bytes);
    }
}

// A key with a known meaning follows the garbage in most rows, so both errors show. If too little
// is dropped, "\x1b[99~x" also gives '9', '9' and '~'; if too much is dropped, the 'x' is missing.
TEST(KeySequences, UnknownInputIsDroppedAndTheKeysAfterItArrive) {
    const std::string x = describe(Want{0x2D, N, N, N, N, 'x'});
    const std::string up = describe(Want{0x48, Y, N, N, N, 0});
    const struct {
        std::string bytes;
        std::vector<std::string> want;
    } cases[] = {
        {"\x1b[99~x", {x}},
        {"\x1b[?1;2cx", {x}},
        {"\x1b[Ix\x1b[A", {x, up}},  // focus report, then a key
        {"\x1bOzx", {x}},
        {"\x1b[[Zx", {x}},
        {"\x1b[12\x03", {describe(Want{0x2E, N, N, Y, N, 3})}},  // broken off by a control byte
        {"\xffx", {x}},
        {"\xc3x", {x}},
        {"\xe2\x82\xacx", {x}},  // the euro sign: no code page 437 glyph
        {"\xe2\x98\xbax", {x}},  // the smiling face lives among the control bytes: not typed
        {"\xed\xa0\x80x", {x}},  // a surrogate
        {"\xc0\xafx", {x}},      // an overlong form
        {"a\x1b[Ab\x1b[6~c",
         {describe(Want{0x1E, N, N, N, N, 'a'}), up, describe(Want{0x30, N, N, N, N, 'b'}),
          describe(Want{0x51, Y, N, N, N, 0}), describe(Want{0x2E, N, N, N, N, 'c'})}},
    };
    for (const auto& c : cases) {
        // The wait at the end brings out what the parser might still be holding, so a stray
        // remainder cannot go unnoticed.
        EXPECT_EQ(decodeAndWait(c.bytes), c.want) << testing::PrintToString(c.bytes);
    }
}

TEST(KeySequences, AnUnfinishedControlSequenceDoesNotSwallowLaterKeys) {
    KeyParser p;
    initKeyParser(p, DefaultEscapeDelayMs, true);
    feedKeyBytes(p, "\x1b[12;", 0);
    // Needs a default delay of at most 30 ms. With a longer one the bytes would still be pending,
    // and the 'b' would be taken as the final byte that ends the control sequence.
    expireKeyBytes(p, 30);
    feedKeyBytes(p, "b", 40);
    EXPECT_EQ(takeAll(p), (std::vector<std::string>{describe(Want{0x30, N, N, N, N, 'b'})}));

    // A flood of parameter bytes is garbage, not a key that is still coming: nothing
    // waits for the delay, and the next key comes through.
    initKeyParser(p, DefaultEscapeDelayMs, true);
    // 102 bytes with no final byte. This is the opposite of the case above: the length alone
    // settles that no key can come of it.
    feedKeyBytes(p, "\x1b[" + std::string(100, '1'), 0);
    EXPECT_EQ(millisUntilExpiry(p, 0), -1);
    feedKeyBytes(p, "\r", 1);
    EXPECT_EQ(takeAll(p), (std::vector<std::string>{describe(Want{0x1C, N, N, N, N, 13})}));
}

// Once a sequence is too long, the parser has to remember across feeds that it is still
// discarding. If it forgot, the remaining digits or the final 'A' would arrive as typed keys.
TEST(KeySequences, ASequenceDroppedForItsLengthIsDroppedWholeHoweverItArrives) {
    const std::string x = describe(Want{0x2D, N, N, N, N, 'x'});
    const std::string one = describe(Want{0x02, N, N, N, N, '1'});
    const struct {
        std::string bytes;
        std::vector<std::string> want;
    } cases[] = {
        {"\x1b[" + std::string(80, '1') + "Ax", {x}},        // the final byte ends it
        {"\x1b[" + std::string(80, '1') + " !Ax", {x}},      // intermediate bytes, then the final
        {"\x1b[" + std::string(80, '1') + " 1x", {one, x}},  // a parameter after them breaks it off
        {"\x1b[" + std::string(80, '1') + "\rx", {describe(Want{0x1C, N, N, N, N, 13}), x}},
    };
    for (const auto& c : cases) {
        // The size of the first read; the rest follows one byte at a time. The digits take up
        // positions 2 to 81, so 40, 66 and 70 cut among them, 1 leaves a bare ESC, and the full
        // size delivers everything in one read.
        for (std::size_t first : {std::size_t{1}, std::size_t{40}, std::size_t{66}, std::size_t{70}, c.bytes.size()}) {
            KeyParser p;
            initKeyParser(p, DefaultEscapeDelayMs, true);
            feedKeyBytes(p, std::string_view(c.bytes).substr(0, first), 0);
            // The time stays at 0, so the delay has no part in the result. For a first read of the
            // full size the loop does not run.
            for (std::size_t at = first; at < c.bytes.size(); ++at) feedKeyBytes(p, c.bytes.substr(at, 1), 0);
            expireKeyBytes(p, Later);
            EXPECT_EQ(takeAll(p), c.want) << testing::PrintToString(c.bytes) << " first read " << first;
        }
    }
}

TEST(KeySequences, Utf8CharacterSplitAcrossFeeds) {
    KeyParser p;
    initKeyParser(p, DefaultEscapeDelayMs, true);
    // 0xC3 is the lead byte of a two-byte character, so it waits for its continuation just as a
    // begun escape sequence does.
    feedKeyBytes(p, "\xc3", 0);
    EXPECT_TRUE(takeAll(p).empty());
    feedKeyBytes(p, "\xa9", 3);
    EXPECT_EQ(takeAll(p), (std::vector<std::string>{describe(Want{0, N, N, N, N, 0x82})}));
}

// In Latin-1 a byte is a whole character, so 0xE9 is é without a second byte and becomes 0x82 in
// code page 437. 0x85 is a control character there and gives no key, while the 'x' after it does.
TEST(KeySequences, Latin1BytesWhenTheLocaleIsNotUtf8) {
    EXPECT_EQ(decodeAndWait("\xe9", false), (std::vector<std::string>{describe(Want{0, N, N, N, N, 0x82})}));
    EXPECT_EQ(decodeAndWait("\x85x", false), (std::vector<std::string>{describe(Want{0x2D, N, N, N, N, 'x'})}));
}

TEST(KeySequences, AddedSequencesJoinTheTable) {
    KeyParser p;
    initKeyParser(p, DefaultEscapeDelayMs, true);
    KeyEvent f5;
    f5.scanCode = 0x3F;
    EXPECT_TRUE(addKeySequence(p, "\x1b[[5z", f5));
    feedKeyBytes(p, "\x1b[[5z", 0);
    EXPECT_EQ(takeAll(p), (std::vector<std::string>{describe(f5)}));

    // The built-in meaning stays; sequences that are not escapes are refused.
    EXPECT_FALSE(addKeySequence(p, "\x1b[A", f5));
    EXPECT_FALSE(addKeySequence(p, "k", f5));
    // ESC alone is refused as well: it begins the other sequences and has its own meaning as the
    // Esc key.
    EXPECT_FALSE(addKeySequence(p, "\x1b", f5));
    // Three bytes over the limit: ESC, '[', the digits and the '~'.
    EXPECT_FALSE(addKeySequence(p, "\x1b[" + std::string(MaxKeySequenceLength, '1') + "~", f5));
    // Checks that the refusals changed nothing: the arrow is still Up, and 'k' is an ordinary
    // letter and not the refused F5.
    feedKeyBytes(p, "\x1b[Ak", 0);
    EXPECT_EQ(takeAll(p),
              (std::vector<std::string>{describe(Want{0x48, Y, N, N, N, 0}), describe(Want{0x25, N, N, N, N, 'k'})}));
}

TEST(KeySequences, AnAddedSequenceThatBeginsALongerOneWaitsForTheDelay) {
    KeyParser p;
    initKeyParser(p, DefaultEscapeDelayMs, true);
    KeyEvent added;
    added.scanCode = 0x44;
    // "\x1b[5" is now a sequence of its own and also the beginning of the built-in "\x1b[5~", so
    // the bytes alone cannot settle which one is meant.
    ASSERT_TRUE(addKeySequence(p, "\x1b[5", added));
    feedKeyBytes(p, "\x1b[5", 0);
    EXPECT_TRUE(takeAll(p).empty());
    expireKeyBytes(p, DefaultEscapeDelayMs);
    EXPECT_EQ(takeAll(p), (std::vector<std::string>{describe(added)}));
    // With the '~' in the same feed the longer sequence wins, and the shorter one does not hide
    // it.
    feedKeyBytes(p, "\x1b[5~", 100);
    EXPECT_EQ(takeAll(p), (std::vector<std::string>{describe(Want{0x49, Y, N, N, N, 0})}));
}

TEST(KeySequences, MatcherAnswersCompleteNotMineOrPartial) {
    KeyParser p;
    initKeyParser(p, DefaultEscapeDelayMs, true);
    KeyEvent e;
    // A start value that is not a valid answer, so that a length the matcher failed to set would
    // show.
    std::size_t length = 99;
    EXPECT_EQ(matchKeySequence(p.table, "\x1b[1;5Axyz", e, length), SequenceMatch::Complete);
    // Counts the matched bytes and leaves out "xyz", so a caller knows where the next key begins.
    EXPECT_EQ(length, 6u);
    EXPECT_EQ(describe(e), describe(Want{0x48, Y, N, Y, N, 0}));
    EXPECT_EQ(matchKeySequence(p.table, "\x1b[1;", e, length), SequenceMatch::Partial);
    EXPECT_EQ(length, 0u);
    // An Alt letter is not in the table; the matcher declines it, and the parser makes the Alt key
    // from the prefix itself.
    EXPECT_EQ(matchKeySequence(p.table, "\x1bx", e, length), SequenceMatch::NotMine);
    EXPECT_EQ(matchKeySequence(p.table, "q", e, length), SequenceMatch::NotMine);
}

// Text that is not entirely a non-negative number gives the default, so "10ms" does not count as
// 10. A number that is too large is cut to the maximum, and 0 is a valid setting.
TEST(KeySequences, EscapeDelayFromTheEnvironmentValue) {
    const struct {
        const char* text;
        int want;
    } cases[] = {
        {nullptr, DefaultEscapeDelayMs},
        {"", DefaultEscapeDelayMs},
        {"100", 100},
        {"0", 0},
        {"abc", DefaultEscapeDelayMs},
        {"-5", DefaultEscapeDelayMs},
        {"10ms", DefaultEscapeDelayMs},
        {"99999", MaxEscapeDelayMs},
    };
    // The null case needs a substitute text, because a null char pointer must not be written to a
    // stream.
    for (const auto& c : cases) EXPECT_EQ(escapeDelayFrom(c.text), c.want) << (c.text ? c.text : "(null)");
}

// With no delay the deadline is the arrival time. The arrow is complete within its feed and is not
// affected, while the lone ESC is delivered by an expiry at the same millisecond.
TEST(KeySequences, ZeroDelayStillKeepsWholeSequencesTogether) {
    KeyParser p;
    initKeyParser(p, 0, true);
    feedKeyBytes(p, "\x1b[B", 0);
    feedKeyBytes(p, "\x1b", 1);
    expireKeyBytes(p, 1);
    EXPECT_EQ(takeAll(p),
              (std::vector<std::string>{describe(Want{0x50, Y, N, N, N, 0}), describe(Want{0x01, N, N, N, N, 27})}));
}

}  // namespace
