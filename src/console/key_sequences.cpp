// Decodes terminal input into PC key events: the sequence table, plain bytes and
// control characters, ESC as the Alt prefix, UTF-8 characters, and the delay that turns
// a begun sequence into what it is so far.
#include "console/key_sequences.h"

#include <cstdlib>

#include "console/cp437.h"
#include "console/key_tables.h"

namespace {

constexpr char EscByte = '\x1b';
constexpr std::uint8_t DeleteByte = 0x7F;
constexpr std::uint8_t FirstPrintable = 0x20;
constexpr std::uint8_t FirstUpperByte = 0x80;
constexpr std::uint8_t FirstLatin1Glyph = 0xA0;
constexpr std::size_t MaxControlSequenceLength = 64;  // longer is garbage, not a key

// Scan codes, set 1.
enum ScanCode : std::uint8_t {
    ScanEsc = 0x01,
    ScanTwo = 0x03,
    ScanSix = 0x07,
    ScanMinus = 0x0C,
    ScanBackspace = 0x0E,
    ScanTab = 0x0F,
    ScanLeftBracket = 0x1A,
    ScanRightBracket = 0x1B,
    ScanEnter = 0x1C,
    ScanBackslash = 0x2B,
    ScanKeypadSlash = 0x35,
    ScanKeypadStar = 0x37,
    ScanF1 = 0x3B,
    ScanF2 = 0x3C,
    ScanF3 = 0x3D,
    ScanF4 = 0x3E,
    ScanF5 = 0x3F,
    ScanF6 = 0x40,
    ScanF7 = 0x41,
    ScanF8 = 0x42,
    ScanF9 = 0x43,
    ScanF10 = 0x44,
    ScanHome = 0x47,
    ScanUp = 0x48,
    ScanPageUp = 0x49,
    ScanKeypadMinus = 0x4A,
    ScanLeft = 0x4B,
    ScanKeypadFive = 0x4C,
    ScanRight = 0x4D,
    ScanKeypadPlus = 0x4E,
    ScanEnd = 0x4F,
    ScanDown = 0x50,
    ScanPageDown = 0x51,
    ScanInsert = 0x52,
    ScanDelete = 0x53,
    ScanF11 = 0x57,
    ScanF12 = 0x58,
};

// Characters the PC reports for keys and control combinations.
constexpr std::uint8_t CharBackspace = 8;
constexpr std::uint8_t CharTab = 9;
constexpr std::uint8_t CharLineFeed = 10;
constexpr std::uint8_t CharEnter = 13;
constexpr std::uint8_t CharEsc = 27;
constexpr std::uint8_t CharCtrlBackspace = 127;

KeyEvent keyOf(std::uint8_t scan, bool enhanced, std::uint8_t character = 0) {
    KeyEvent e;
    e.scanCode = scan;
    e.enhanced = enhanced;
    e.character = character;
    return e;
}


// Keys whose sequences end in a letter: CSI X (where `csiPlain`), SS3 X, CSI 1;m X and
// the older SS3 m X.
struct LetterKey {
    char final;
    std::uint8_t scan;
    bool enhanced;
    bool csiPlain;
};

constexpr LetterKey letterKeys[] = {
    {'A', ScanUp, true, true},   {'B', ScanDown, true, true}, {'C', ScanRight, true, true}, {'D', ScanLeft, true, true},
    {'H', ScanHome, true, true}, {'F', ScanEnd, true, true},  {'P', ScanF1, false, false},  {'Q', ScanF2, false, false},
    {'R', ScanF3, false, false}, {'S', ScanF4, false, false},
};

// Keys that send CSI n ~ and CSI n;m ~ (and rxvt's CSI n ^, $, @ for Ctrl, Shift and
// Ctrl+Shift). Home and End come as 1/7 and 4/8 depending on the terminal.
struct TildeKey {
    int number;
    std::uint8_t scan;
    bool enhanced;
};

constexpr TildeKey tildeKeys[] = {
    {1, ScanHome, true},     {2, ScanInsert, true}, {3, ScanDelete, true}, {4, ScanEnd, true},   {5, ScanPageUp, true},
    {6, ScanPageDown, true}, {7, ScanHome, true},   {8, ScanEnd, true},    {11, ScanF1, false},  {12, ScanF2, false},
    {13, ScanF3, false},     {14, ScanF4, false},   {15, ScanF5, false},   {17, ScanF6, false},  {18, ScanF7, false},
    {19, ScanF8, false},     {20, ScanF9, false},   {21, ScanF10, false},  {23, ScanF11, false}, {24, ScanF12, false},
};

struct RxvtSuffix {
    char final;
    int modifier;
};

constexpr RxvtSuffix rxvtSuffixes[] = {{'^', 5}, {'$', 2}, {'@', 6}};

// Sequences with one fixed meaning.
struct FixedSequence {
    const char* bytes;
    std::uint8_t scan;
    bool enhanced;
    std::uint8_t character;
    int modifier;  // 1: none
};

constexpr FixedSequence fixedSequences[] = {
    // The Linux console's F1-F5.
    {"\x1b[[A", ScanF1, false, 0, 1},
    {"\x1b[[B", ScanF2, false, 0, 1},
    {"\x1b[[C", ScanF3, false, 0, 1},
    {"\x1b[[D", ScanF4, false, 0, 1},
    {"\x1b[[E", ScanF5, false, 0, 1},
    // rxvt's Shift+arrows and Ctrl+arrows.
    {"\x1b[a", ScanUp, true, 0, 2},
    {"\x1b[b", ScanDown, true, 0, 2},
    {"\x1b[c", ScanRight, true, 0, 2},
    {"\x1b[d", ScanLeft, true, 0, 2},
    {"\x1bOa", ScanUp, true, 0, 5},
    {"\x1bOb", ScanDown, true, 0, 5},
    {"\x1bOc", ScanRight, true, 0, 5},
    {"\x1bOd", ScanLeft, true, 0, 5},
    {"\x1b[Z", ScanTab, false, 0, 2},
    // The keypad in application mode, as with NumLock on.
    {"\x1bOM", ScanEnter, true, CharEnter, 1},
    {"\x1bOj", ScanKeypadStar, false, '*', 1},
    {"\x1bOk", ScanKeypadPlus, false, '+', 1},
    {"\x1bOm", ScanKeypadMinus, false, '-', 1},
    {"\x1bOn", ScanDelete, false, '.', 1},
    {"\x1bOo", ScanKeypadSlash, true, '/', 1},
    {"\x1bOp", ScanInsert, false, '0', 1},
    {"\x1bOq", ScanEnd, false, '1', 1},
    {"\x1bOr", ScanDown, false, '2', 1},
    {"\x1bOs", ScanPageDown, false, '3', 1},
    {"\x1bOt", ScanLeft, false, '4', 1},
    {"\x1bOu", ScanKeypadFive, false, '5', 1},
    {"\x1bOv", ScanRight, false, '6', 1},
    {"\x1bOw", ScanHome, false, '7', 1},
    {"\x1bOx", ScanUp, false, '8', 1},
    {"\x1bOy", ScanPageUp, false, '9', 1},
    // Ctrl+Backspace where the terminal reports it (CSI u, and xterm's modifyOtherKeys).
    {"\x1b[127;5u", ScanBackspace, false, CharCtrlBackspace, 5},
    {"\x1b[27;5;127~", ScanBackspace, false, CharCtrlBackspace, 5},
};

void addBuiltIn(std::vector<KeySequence>& table, std::string bytes, const KeyEvent& event) {
    table.push_back(KeySequence{std::move(bytes), event});
}

void addLetterKeys(std::vector<KeySequence>& table) {
    const std::string csi = "\x1b[";
    const std::string ss3 = "\x1bO";
    for (const LetterKey& k : letterKeys) {
        KeyEvent e = keyOf(k.scan, k.enhanced);
        if (k.csiPlain) addBuiltIn(table, csi + k.final, e);
        addBuiltIn(table, ss3 + k.final, e);
        for (int m = FirstModifier; m <= LastModifier; ++m) {
            addBuiltIn(table, csi + "1;" + std::to_string(m) + k.final, withModifier(e, m));
            addBuiltIn(table, ss3 + std::to_string(m) + k.final, withModifier(e, m));
        }
    }
}

void addTildeKeys(std::vector<KeySequence>& table) {
    for (const TildeKey& k : tildeKeys) {
        KeyEvent e = keyOf(k.scan, k.enhanced);
        std::string head = "\x1b[" + std::to_string(k.number);
        addBuiltIn(table, head + "~", e);
        for (int m = FirstModifier; m <= LastModifier; ++m) {
            addBuiltIn(table, head + ";" + std::to_string(m) + "~", withModifier(e, m));
        }
        for (const RxvtSuffix& s : rxvtSuffixes) addBuiltIn(table, head + s.final, withModifier(e, s.modifier));
    }
}

void addFixedSequences(std::vector<KeySequence>& table) {
    for (const FixedSequence& f : fixedSequences) {
        addBuiltIn(table, f.bytes, withModifier(keyOf(f.scan, f.enhanced, f.character), f.modifier));
    }
}

// A character as typed: its key on the US layout, or no key for characters beyond ASCII.
KeyEvent characterKey(std::uint8_t character) {
    KeyEvent e = keyOf(0, false, character);
    std::uint8_t scan = 0;
    bool shifted = false;
    if (character < FirstUpperByte && scanCodeOfChar(character, scan, shifted)) {
        e.scanCode = scan;
        e.shift = shifted;
    }
    return e;
}

// The control characters 0-31 and DEL.
KeyEvent controlKey(std::uint8_t byte) {
    KeyEvent e;
    switch (byte) {
    case 0:
        e = keyOf(ScanTwo, false, 0);
        e.ctrl = true;
        return e;  // Ctrl+2 (Ctrl+@)
    case CharBackspace: return keyOf(ScanBackspace, false, CharBackspace);
    case DeleteByte: return keyOf(ScanBackspace, false, CharBackspace);
    case CharTab: return keyOf(ScanTab, false, CharTab);
    case CharLineFeed:
        e = keyOf(ScanEnter, false, CharLineFeed);
        e.ctrl = true;
        return e;
    case CharEnter: return keyOf(ScanEnter, false, CharEnter);
    case CharEsc: return escKeyEvent();
    case 28: e = keyOf(ScanBackslash, false, byte); break;
    case 29: e = keyOf(ScanRightBracket, false, byte); break;
    case 30: e = keyOf(ScanSix, false, byte); break;
    case 31: e = keyOf(ScanMinus, false, byte); break;
    default: {
        // Ctrl+letter: the letter's key.
        std::uint8_t scan = 0;
        bool shifted = false;
        scanCodeOfChar(static_cast<unsigned char>('a' + byte - 1), scan, shifted);
        e = keyOf(scan, false, byte);
        break;
    }
    }
    e.ctrl = true;
    return e;
}

enum class StepKind { Event, Drop, Wait };

struct Step {
    StepKind kind = StepKind::Wait;
    std::size_t length = 0;
    KeyEvent event;
    SequenceSkip skipAfter = SequenceSkip::None;  // a dropped sequence goes on past the bytes
};

Step eventStep(std::size_t length, const KeyEvent& event) { return Step{StepKind::Event, length, event}; }
Step dropStep(std::size_t length) { return Step{StepKind::Drop, length, KeyEvent{}}; }
Step waitStep() { return Step{}; }

int utf8Length(std::uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

bool isContinuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

bool validCodePoint(char32_t cp, int length) {
    static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < smallest[length] || cp > 0x10FFFF) return false;
    return cp < 0xD800 || cp > 0xDFFF;
}

Step characterStep(std::size_t length, char32_t codePoint) {
    int byte = unicodeToCp437(codePoint);
    if (byte < 0) return dropStep(length);
    return eventStep(length, characterKey(static_cast<std::uint8_t>(byte)));
}

Step decodeUtf8(std::string_view buf, bool final) {
    auto lead = static_cast<std::uint8_t>(buf[0]);
    int length = utf8Length(lead);
    if (length == 0) return dropStep(1);
    char32_t cp = lead & (0xFF >> (length + 1));
    for (int k = 1; k < length; ++k) {
        if (static_cast<std::size_t>(k) >= buf.size()) return final ? dropStep(buf.size()) : waitStep();
        auto next = static_cast<std::uint8_t>(buf[static_cast<std::size_t>(k)]);
        if (!isContinuation(next)) return dropStep(static_cast<std::size_t>(k));
        cp = (cp << 6) | (next & 0x3F);
    }
    if (!validCodePoint(cp, length)) return dropStep(static_cast<std::size_t>(length));
    return characterStep(static_cast<std::size_t>(length), cp);
}

// One key that does not begin with ESC.
Step decodePlain(const KeyParser& p, std::string_view buf, bool final) {
    auto b = static_cast<std::uint8_t>(buf[0]);
    if (b < FirstPrintable || b == DeleteByte) return eventStep(1, controlKey(b));
    if (b < FirstUpperByte) return eventStep(1, characterKey(b));
    if (p.utf8) return decodeUtf8(buf, final);
    if (b < FirstLatin1Glyph) return dropStep(1);
    return characterStep(1, b);
}

bool isParameterByte(char c) { return c >= 0x30 && c <= 0x3F; }
bool isIntermediateByte(char c) { return c >= 0x20 && c <= 0x2F; }
bool isFinalByte(char c) { return c >= 0x40 && c <= 0x7E; }

// ESC [ or ESC O that the table does not know: the whole control sequence is skipped so
// the keys after it arrive intact. Unfinished when the delay ran out: ESC and the one
// byte are Alt with that key; anything longer is dropped.
Step unknownControlSequence(const KeyParser& p, std::string_view buf, bool final) {
    std::size_t n = buf.size();
    if (buf[1] == '[' && n >= 3 && buf[2] == '[') {  // the Linux console's ESC [ [ letter
        if (n >= 4) return dropStep(4);
        return final ? dropStep(n) : waitStep();
    }
    std::size_t i = 2;
    while (i < n && isParameterByte(buf[i])) ++i;
    while (i < n && isIntermediateByte(buf[i])) ++i;
    if (i == n) {
        if (n > MaxControlSequenceLength) {
            Step s = dropStep(n);
            s.skipAfter = isIntermediateByte(buf[n - 1]) ? SequenceSkip::Intermediates : SequenceSkip::Parameters;
            return s;
        }
        if (!final) return waitStep();
        if (n == 2) {
            Step s = decodePlain(p, buf.substr(1), final);
            s.event.alt = true;
            s.length += 1;
            return s;
        }
        return dropStep(n);
    }
    if (isFinalByte(buf[i])) return dropStep(i + 1);
    return dropStep(i);  // broken off: the byte that broke it begins the next key
}

// ESC ESC: Alt with the key sequence that follows (rxvt sends Alt+arrows so), else Esc.
Step escapeBeforeEscape(const KeyParser& p, std::string_view buf, bool final) {
    KeyEvent e;
    std::size_t length = 0;
    SequenceMatch m = matchKeySequence(p.table, buf.substr(1), e, length);
    if (m == SequenceMatch::Partial && !final) return waitStep();
    if (length > 0) {
        e.alt = true;
        return eventStep(length + 1, e);
    }
    return eventStep(1, escKeyEvent());
}

Step decodeEscape(const KeyParser& p, std::string_view buf, bool final) {
    KeyEvent e;
    std::size_t length = 0;
    SequenceMatch m = matchKeySequence(p.table, buf, e, length);
    if (m == SequenceMatch::Complete) return eventStep(length, e);
    if (m == SequenceMatch::Partial) {
        if (!final) return waitStep();
        if (length > 0) return eventStep(length, e);
    }
    if (buf.size() == 1) return final ? eventStep(1, escKeyEvent()) : waitStep();
    if (buf[1] == EscByte) return escapeBeforeEscape(p, buf, final);
    if (buf[1] == '[' || buf[1] == 'O') return unknownControlSequence(p, buf, final);
    // ESC before a plain key: that key with Alt.
    Step s = decodePlain(p, buf.substr(1), final);
    if (s.kind == StepKind::Wait) return s;
    s.event.alt = true;
    s.length += 1;
    return s;
}

Step decodeOne(const KeyParser& p, std::string_view buf, bool final) {
    if (buf[0] == EscByte) return decodeEscape(p, buf, final);
    return decodePlain(p, buf, final);
}

// The bytes that belong to the rest of a dropped sequence: parameter bytes, intermediate
// bytes, then its final byte. A byte that fits none ends it and begins the next key.
std::size_t restOfDroppedSequence(KeyParser& p) {
    std::size_t i = 0;
    while (i < p.pending.size() && p.skipping != SequenceSkip::None) {
        char ch = p.pending[i];
        if (p.skipping == SequenceSkip::Parameters && isParameterByte(ch)) {
            ++i;
        } else if (isIntermediateByte(ch)) {
            p.skipping = SequenceSkip::Intermediates;
            ++i;
        } else {
            if (isFinalByte(ch)) ++i;
            p.skipping = SequenceSkip::None;
        }
    }
    return i;
}

// Decodes pending bytes until a begun sequence needs more. True when bytes were used.
bool decodePending(KeyParser& p, bool final) {
    bool used = false;
    while (!p.pending.empty()) {
        std::size_t skipped = restOfDroppedSequence(p);
        if (skipped > 0) {
            p.pending.erase(0, skipped);
            used = true;
            continue;
        }
        Step s = decodeOne(p, p.pending, final);
        if (s.kind == StepKind::Wait || s.length == 0) break;
        if (s.kind == StepKind::Event) p.events.push_back(s.event);
        p.skipping = s.skipAfter;
        p.pending.erase(0, s.length);
        used = true;
    }
    return used;
}

}  // namespace

KeyEvent withModifier(KeyEvent e, int modifier) {
    int bits = modifier - 1;
    e.shift = (bits & ModifierShiftBit) != 0;
    e.alt = (bits & ModifierAltBit) != 0;
    e.ctrl = (bits & ModifierCtrlBit) != 0;
    return e;
}

void initKeyParser(KeyParser& p, int escapeDelayMs, bool utf8) {
    p = KeyParser{};
    p.escapeDelayMs = escapeDelayMs < 0 ? DefaultEscapeDelayMs : escapeDelayMs;
    p.utf8 = utf8;
    addLetterKeys(p.table);
    addTildeKeys(p.table);
    addFixedSequences(p.table);
}

int escapeDelayFrom(const char* text) {
    if (!text || *text == '\0') return DefaultEscapeDelayMs;
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (*end != '\0' || value < 0) return DefaultEscapeDelayMs;
    return value > MaxEscapeDelayMs ? MaxEscapeDelayMs : static_cast<int>(value);
}

bool addKeySequence(KeyParser& p, std::string_view bytes, const KeyEvent& event) {
    if (bytes.size() < 2 || bytes.size() > MaxKeySequenceLength || bytes[0] != EscByte) return false;
    for (const KeySequence& s : p.table) {
        if (s.bytes == bytes) return false;
    }
    p.table.push_back(KeySequence{std::string(bytes), event});
    return true;
}

SequenceMatch matchKeySequence(const std::vector<KeySequence>& table, std::string_view bytes, KeyEvent& event,
                               std::size_t& length) {
    bool partial = false;
    length = 0;
    for (const KeySequence& s : table) {
        if (s.bytes.size() > bytes.size()) {
            if (s.bytes.compare(0, bytes.size(), bytes) == 0) partial = true;
        } else if (s.bytes.size() > length && bytes.compare(0, s.bytes.size(), s.bytes) == 0) {
            length = s.bytes.size();
            event = s.event;
        }
    }
    if (partial) return SequenceMatch::Partial;
    return length > 0 ? SequenceMatch::Complete : SequenceMatch::NotMine;
}

void feedKeyBytes(KeyParser& p, std::string_view bytes, std::int64_t nowMs) {
    if (bytes.empty()) return;
    if (p.pending.empty()) p.pendingSinceMs = nowMs;
    p.pending.append(bytes);
    // What is left after a decoded key may have come with this feed: time it from now.
    if (decodePending(p, false) && !p.pending.empty()) p.pendingSinceMs = nowMs;
}

void expireKeyBytes(KeyParser& p, std::int64_t nowMs) {
    if (p.pending.empty() || nowMs - p.pendingSinceMs < p.escapeDelayMs) return;
    decodePending(p, true);
}

int millisUntilExpiry(const KeyParser& p, std::int64_t nowMs) {
    if (p.pending.empty()) return -1;
    std::int64_t left = p.pendingSinceMs + p.escapeDelayMs - nowMs;
    return left < 0 ? 0 : static_cast<int>(left);
}

bool takeKeyEvent(KeyParser& p, KeyEvent& event) {
    if (p.events.empty()) return false;
    event = p.events.front();
    p.events.pop_front();
    return true;
}
