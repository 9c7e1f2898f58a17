// The memory backend: key events (or terminal bytes) from a script, nothing shown.
#include "console/memory_terminal.h"

#include <cstring>

#include "console/key_tables.h"
#include "platform/ascii.h"

namespace {

// After the script is used up, a key press is invented only once this much clock time
// has passed, so a polling loop still sees its normal time-outs first.
constexpr std::int64_t ExhaustedScriptGraceMicros = 600LL * 1000000;

// Microseconds on the terminal's clock, or 0 without one, so that elapsed times then come out as
// 0.
std::int64_t nowOf(const MemoryTerminal& t) { return t.clock ? clockMicros(*t.clock) : 0; }

// Keeps the characters and drops the attributes. noteKeyWait and keyWait read this copy, so they
// see what was presented, not cells changed since.
void present(void* context, const Console& c) {
    auto& t = *static_cast<MemoryTerminal*>(context);
    ++t.presents;
    for (int y = 0; y < ScreenRows; ++y)
        for (int x = 0; x < ScreenColumns; ++x) t.shown[y][x] = static_cast<char>(c.cells[y][x].ch);
}

// A key held for a key wait cannot come while the program is busy.
bool frontHeldBack(const MemoryTerminal& t) { return !t.script.empty() && t.script.front().atKeyWait && !t.inKeyWait; }

// Only the front counts: a later key with an earlier time waits behind it. Without a clock the
// time is ignored, but a key held for a key wait stays held.
bool frontIsDue(const MemoryTerminal& t) {
    return !t.script.empty() && !frontHeldBack(t) && (!t.clock || t.script.front().notBeforeMicros <= nowOf(t));
}

std::int64_t millisOf(std::int64_t micros) { return micros / 1000; }

// Scripted bytes reach the parser only when the program reads the terminal, stamped with
// that moment, as the input of a real terminal does.
void readArrivedBytes(MemoryTerminal& t) {
    // All chunks due by this one moment are joined under one time stamp, so a sequence split over
    // two of them reaches the parser whole.
    const std::int64_t now = nowOf(t);
    std::string bytes;
    while (!t.byteScript.empty() && (!t.clock || t.byteScript.front().atMicros <= now)) {
        bytes += t.byteScript.front().bytes;
        t.byteScript.pop_front();
    }
    feedKeyBytes(t.parser, bytes, millisOf(now));
    // Without a clock no delay can pass: a begun sequence is decided at once.
    expireKeyBytes(t.parser, t.clock ? millisOf(now) : millisOf(now) + MaxEscapeDelayMs);
}

// Keys that are held back or not yet due still count as input, as do a begun sequence and decoded
// events not yet taken.
bool inputUsedUp(const MemoryTerminal& t) {
    return t.script.empty() && t.byteScript.empty() && t.parser.pending.empty() && t.parser.events.empty();
}

bool takeScriptedEvent(MemoryTerminal& t, KeyEvent& event) {
    // Keys decoded from terminal bytes go before scripted keys, whatever the times of the latter.
    if (takeKeyEvent(t.parser, event)) return true;
    if (!frontIsDue(t)) return false;
    event = t.script.front().event;
    t.script.pop_front();
    return true;
}

bool takeDueEvent(MemoryTerminal& t, KeyEvent& event) {
    readArrivedBytes(t);
    if (!takeScriptedEvent(t, event)) return false;
    // Taking the last input starts the period that eventWaiting measures; while input remains, -1
    // keeps it from running.
    t.exhaustedSinceMicros = inputUsedUp(t) ? nowOf(t) : -1;
    return true;
}

// The clock time at which more input may be there: the next scripted key or bytes, or
// the end of the delay of a begun sequence; -1 when nothing more will come.
std::int64_t nextInputMicros(const MemoryTerminal& t) {
    std::int64_t next = -1;
    auto consider = [&next](std::int64_t at) {
        if (next < 0 || at < next) next = at;
    };
    const std::int64_t now = nowOf(t);
    // A held-back front is left out because passing time does not release it; counting it could
    // make a timed read loop without advancing.
    if (!t.script.empty() && !frontHeldBack(t)) consider(t.script.front().notBeforeMicros);
    if (!t.byteScript.empty()) consider(t.byteScript.front().atMicros);
    int expiry = millisUntilExpiry(t.parser, millisOf(now));
    // At least one millisecond ahead, so the caller's sleep moves the clock: with now at 5000 and
    // an expiry of 0 the result is 6000.
    if (expiry >= 0) consider(now + (expiry > 0 ? expiry : 1) * 1000LL);
    return next;
}

void sleepUntil(MemoryTerminal& t, std::int64_t at) {
    if (t.clock && at > nowOf(t)) sleepMicros(*t.clock, at - nowOf(t));
}

void noteKeyWait(MemoryTerminal& t) {
    // Only the first wait at or after the watched time is kept; later ones leave the saved screen
    // alone until watchKeyWaitFrom is called again.
    if (t.watchFromMicros < 0 || t.waitSeen || nowOf(t) < t.watchFromMicros) return;
    t.waitSeen = true;
    t.waitSeenAtMicros = nowOf(t);
    std::memcpy(t.waitScreen, t.shown, sizeof t.waitScreen);
}

// Alternates between taking what is due and sleeping to the next input. With 500 ms from clock
// time 2000000 the deadline is 2500000: a key at 2300000 is returned, one at 3000000 gives 0 after
// sleeping to the deadline. A negative timeout has no deadline and ends with a key in each case.
int readScriptedEvent(MemoryTerminal& t, KeyEvent& event, int timeoutMs) {
    const bool limited = timeoutMs >= 0;
    const std::int64_t deadline = nowOf(t) + (limited ? static_cast<std::int64_t>(timeoutMs) * 1000 : 0);
    for (;;) {
        if (takeDueEvent(t, event)) return 1;
        std::int64_t next = nextInputMicros(t);
        // Nothing can come in time, so the rest of the time limit is slept through and the input
        // tried once more. No Esc is invented here; a timed read may run out.
        if (limited && (next < 0 || next > deadline || !t.clock)) {
            sleepUntil(t, deadline);
            return takeDueEvent(t, event) ? 1 : 0;
        }
        // An unlimited read with nothing left to wait for would not end, so it gets Esc and the
        // test's counter goes up.
        if (next < 0 || !t.clock) {
            ++t.readsPastEnd;
            event = escKeyEvent();
            return 1;
        }
        sleepUntil(t, next);
    }
}

int readEvent(void* context, KeyEvent& event, int timeoutMs) {
    auto& t = *static_cast<MemoryTerminal*>(context);
    // A timed read is no key wait: inKeyWait stays false, so keys queued by answerKey are not
    // delivered to it.
    if (timeoutMs >= 0) return readScriptedEvent(t, event, timeoutMs);
    // Noted before the read, so the saved screen is the one shown before the key is taken.
    noteKeyWait(t);
    t.inKeyWait = true;
    int result = readScriptedEvent(t, event, timeoutMs);
    t.inKeyWait = false;
    return result;
}

// Tells whether a key is there without taking it; arrived bytes are decoded first, as they may
// hold only part of a key.
bool eventWaiting(void* context) {
    auto& t = *static_cast<MemoryTerminal*>(context);
    readArrivedBytes(t);
    if (!t.parser.events.empty() || frontIsDue(t)) return true;
    if (inputUsedUp(t) && t.exhaustedSinceMicros >= 0 &&
        nowOf(t) - t.exhaustedSinceMicros > ExhaustedScriptGraceMicros) {
        ++t.readsPastEnd;
        // The Esc is queued, not just reported, so the read that follows finds it. The script is
        // then no longer empty, so further polls do not count it again.
        t.script.push_back(ScriptedKey{escKeyEvent(), 0});
        return true;
    }
    return false;
}

void keyWait(void* context) {
    auto& t = *static_cast<MemoryTerminal*>(context);
    // Returns before the string is built, so nothing is allocated when recording is off.
    if (!t.recordsShown) return;
    std::string screen;
    for (const char(&row)[ScreenColumns] : t.shown) screen.append(row, ScreenColumns).push_back('\n');
    t.shownAtKeyWaits.push_back(screen);
}

void bell(void* context) { ++static_cast<MemoryTerminal*>(context)->bells; }

int inputFd(void*) { return -1; }

void suspend(void* context) { ++static_cast<MemoryTerminal*>(context)->suspensions; }

}  // namespace

void attachMemoryTerminal(Console& c, MemoryTerminal& terminal) {
    // A clock set by the test beforehand is kept. This must come before nowOf, which reads it.
    if (!terminal.clock) terminal.clock = c.clock;
    // The grace period runs from here even if no key is ever scripted.
    terminal.exhaustedSinceMicros = nowOf(terminal);
    // The console keeps a plain pointer, so the terminal must outlive its use as the backend.
    c.backend.context = &terminal;
    c.backend.present = present;
    c.backend.readEvent = readEvent;
    c.backend.eventWaiting = eventWaiting;
    c.backend.bell = bell;
    c.backend.inputFd = inputFd;
    c.backend.keyWait = keyWait;
    c.backend.suspend = suspend;
}

void watchKeyWaitFrom(MemoryTerminal& t, std::int64_t fromMicros) {
    t.watchFromMicros = fromMicros;
    t.waitSeen = false;
}

std::string screenRowAtWait(const MemoryTerminal& t, int row) {
    // The saved screen may be left from an earlier watch, so waitSeen decides whether it counts.
    // The row returned has the full width, trailing blanks included.
    if (!t.waitSeen || row < 1 || row > ScreenRows) return "";
    return std::string(t.waitScreen[row - 1], ScreenColumns);
}

KeyEvent charKey(char ch) {
    KeyEvent e;
    e.character = static_cast<std::uint8_t>(ch);
    switch (ch) {
    case '\r': e.scanCode = 0x1C; return e;
    case '\b': e.scanCode = 0x0E; return e;
    case '\x1b': e.scanCode = 0x01; return e;
    case '\t': e.scanCode = 0x0F; return e;
    default: break;
    }
    std::uint8_t scan = 0;
    bool shifted = false;
    // '?' is at offset 10 of the row that starts at 0x2B, which gives scan code 0x35 with Shift. A
    // character without a key keeps only its character code.
    if (scanCodeOfChar(static_cast<unsigned char>(ch), scan, shifted)) {
        e.scanCode = scan;
        e.shift = shifted;
    }
    return e;
}

KeyEvent altKey(char letter) {
    KeyEvent e = charKey(letter);
    e.alt = true;
    return e;
}

KeyEvent ctrlKey(char letter) {
    KeyEvent e = charKey(letter);
    e.ctrl = true;
    // charKey sets Shift for a capital, so it is cleared here: 'c' and 'C' both give character 3.
    // Anything but a letter gets character 0 and keeps its scan code.
    e.shift = false;
    char upper = upperAscii(letter);
    e.character = (upper >= 'A' && upper <= 'Z') ? static_cast<std::uint8_t>(upper - 'A' + 1) : 0;
    return e;
}

KeyEvent namedKey(NamedKey key, bool shift, bool ctrl, bool alt) {
    struct Named {
        NamedKey key;
        std::uint8_t scan;
        bool enhanced;
        std::uint8_t character;
    };
    static constexpr Named names[] = {
        {NamedKey::Up, 0x48, true, 0},      {NamedKey::Down, 0x50, true, 0},       {NamedKey::Left, 0x4B, true, 0},
        {NamedKey::Right, 0x4D, true, 0},   {NamedKey::Home, 0x47, true, 0},       {NamedKey::End, 0x4F, true, 0},
        {NamedKey::PageUp, 0x49, true, 0},  {NamedKey::PageDown, 0x51, true, 0},   {NamedKey::Insert, 0x52, true, 0},
        {NamedKey::Delete, 0x53, true, 0},  {NamedKey::F1, 0x3B, false, 0},        {NamedKey::F2, 0x3C, false, 0},
        {NamedKey::F3, 0x3D, false, 0},     {NamedKey::F4, 0x3E, false, 0},        {NamedKey::F5, 0x3F, false, 0},
        {NamedKey::F6, 0x40, false, 0},     {NamedKey::F7, 0x41, false, 0},        {NamedKey::F8, 0x42, false, 0},
        {NamedKey::F9, 0x43, false, 0},     {NamedKey::F10, 0x44, false, 0},       {NamedKey::F11, 0x57, false, 0},
        {NamedKey::F12, 0x58, false, 0},    {NamedKey::ShiftTab, 0x0F, false, 0},  {NamedKey::Esc, 0x01, false, 27},
        {NamedKey::Enter, 0x1C, false, 13}, {NamedKey::Backspace, 0x0E, false, 8}, {NamedKey::Tab, 0x0F, false, 9},
    };
    KeyEvent e;
    for (const Named& n : names) {
        if (n.key != key) continue;
        e.scanCode = n.scan;
        e.enhanced = n.enhanced;
        e.character = n.character;
    }
    // ShiftTab shares scan code 0x0F with Tab, so Shift is what tells them apart.
    e.shift = shift || key == NamedKey::ShiftTab;
    e.ctrl = ctrl;
    e.alt = alt;
    if (key == NamedKey::ShiftTab) e.character = 0;
    // The same characters as in the Ctrl column of the PC key table: 10 for Enter, 127 for
    // Backspace.
    if (ctrl && key == NamedKey::Enter) e.character = 10;
    if (ctrl && key == NamedKey::Backspace) e.character = 127;
    return e;
}

void pressKey(MemoryTerminal& t, const KeyEvent& event, std::int64_t atMicros) {
    t.script.push_back(ScriptedKey{event, atMicros});
}

void typeBytes(MemoryTerminal& t, std::string_view bytes, std::int64_t atMicros) {
    // Started once only, so that later bytes can continue a sequence begun by earlier ones.
    if (!t.parserStarted) {
        initKeyParser(t.parser, DefaultEscapeDelayMs, true);
        t.parserStarted = true;
    }
    t.byteScript.push_back(ScriptedBytes{std::string(bytes), atMicros});
}

void typeText(MemoryTerminal& t, std::string_view text, std::int64_t atMicros) {
    for (char ch : text) {
        t.script.push_back(ScriptedKey{charKey(ch), atMicros});
        // Only the first character carries the time; the rest queue behind it and are due as soon
        // as it is taken.
        atMicros = 0;
    }
}

void answerKey(MemoryTerminal& t, const KeyEvent& event, std::int64_t atMicros) {
    ScriptedKey key{event, atMicros};
    key.atKeyWait = true;
    t.script.push_back(key);
}

void answerText(MemoryTerminal& t, std::string_view text) {
    for (char ch : text) answerKey(t, charKey(ch));
}
