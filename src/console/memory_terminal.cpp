// The memory backend: key events from a script, nothing shown.
#include "console/memory_terminal.h"

#include "console/key_tables.h"

namespace {

// After the script is used up, a key press is invented only once this much clock time
// has passed, so a polling loop still sees its normal time-outs first.
constexpr std::int64_t ExhaustedScriptGraceMicros = 600LL * 1000000;

std::int64_t nowOf(const MemoryTerminal& t) { return t.clock ? clockMicros(*t.clock) : 0; }

void present(void* context, const Console&) { ++static_cast<MemoryTerminal*>(context)->presents; }

bool frontIsDue(const MemoryTerminal& t) { return !t.script.empty() && t.script.front().notBeforeMicros <= nowOf(t); }

int readEvent(void* context, KeyEvent& event, int timeoutMs) {
    auto& t = *static_cast<MemoryTerminal*>(context);
    if (t.script.empty()) {
        if (timeoutMs >= 0) {
            if (t.clock) sleepMillis(*t.clock, timeoutMs);
            return 0;
        }
        ++t.readsPastEnd;
        event = escKeyEvent();
        return 1;
    }
    if (!frontIsDue(t)) {
        std::int64_t wait = t.script.front().notBeforeMicros - nowOf(t);
        if (timeoutMs >= 0 && wait > static_cast<std::int64_t>(timeoutMs) * 1000) {
            if (t.clock) sleepMicros(*t.clock, static_cast<std::int64_t>(timeoutMs) * 1000);
            return 0;
        }
        if (t.clock) sleepMicros(*t.clock, wait);
    }
    event = t.script.front().event;
    t.script.pop_front();
    t.exhaustedSinceMicros = t.script.empty() ? nowOf(t) : -1;
    return 1;
}

bool eventWaiting(void* context) {
    auto& t = *static_cast<MemoryTerminal*>(context);
    if (frontIsDue(t)) return true;
    if (t.script.empty() && t.exhaustedSinceMicros >= 0 &&
        nowOf(t) - t.exhaustedSinceMicros > ExhaustedScriptGraceMicros) {
        ++t.readsPastEnd;
        t.script.push_back(ScriptedKey{escKeyEvent(), 0});
        return true;
    }
    return false;
}

void bell(void* context) { ++static_cast<MemoryTerminal*>(context)->bells; }

int inputFd(void*) { return -1; }

void suspend(void* context) { ++static_cast<MemoryTerminal*>(context)->suspensions; }

}  // namespace

void attachMemoryTerminal(Console& c, MemoryTerminal& terminal) {
    if (!terminal.clock) terminal.clock = c.clock;
    terminal.exhaustedSinceMicros = nowOf(terminal);
    c.backend.context = &terminal;
    c.backend.present = present;
    c.backend.readEvent = readEvent;
    c.backend.eventWaiting = eventWaiting;
    c.backend.bell = bell;
    c.backend.inputFd = inputFd;
    c.backend.suspend = suspend;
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
    e.shift = false;
    char lower = (letter >= 'A' && letter <= 'Z') ? static_cast<char>(letter + 32) : letter;
    e.character = (lower >= 'a' && lower <= 'z') ? static_cast<std::uint8_t>(lower - 96) : 0;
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
        {NamedKey::Up, 0x48, true, 0},       {NamedKey::Down, 0x50, true, 0},
        {NamedKey::Left, 0x4B, true, 0},     {NamedKey::Right, 0x4D, true, 0},
        {NamedKey::Home, 0x47, true, 0},     {NamedKey::End, 0x4F, true, 0},
        {NamedKey::PageUp, 0x49, true, 0},   {NamedKey::PageDown, 0x51, true, 0},
        {NamedKey::Insert, 0x52, true, 0},   {NamedKey::Delete, 0x53, true, 0},
        {NamedKey::F1, 0x3B, false, 0},      {NamedKey::F2, 0x3C, false, 0},
        {NamedKey::F3, 0x3D, false, 0},      {NamedKey::F4, 0x3E, false, 0},
        {NamedKey::F5, 0x3F, false, 0},      {NamedKey::F6, 0x40, false, 0},
        {NamedKey::F7, 0x41, false, 0},      {NamedKey::F8, 0x42, false, 0},
        {NamedKey::F9, 0x43, false, 0},      {NamedKey::F10, 0x44, false, 0},
        {NamedKey::F11, 0x57, false, 0},     {NamedKey::F12, 0x58, false, 0},
        {NamedKey::ShiftTab, 0x0F, false, 0}, {NamedKey::Esc, 0x01, false, 27},
        {NamedKey::Enter, 0x1C, false, 13},  {NamedKey::Backspace, 0x0E, false, 8},
        {NamedKey::Tab, 0x0F, false, 9},
    };
    KeyEvent e;
    for (const Named& n : names) {
        if (n.key != key) continue;
        e.scanCode = n.scan;
        e.enhanced = n.enhanced;
        e.character = n.character;
    }
    e.shift = shift || key == NamedKey::ShiftTab;
    e.ctrl = ctrl;
    e.alt = alt;
    if (key == NamedKey::ShiftTab) e.character = 0;
    if (ctrl && key == NamedKey::Enter) e.character = 10;
    if (ctrl && key == NamedKey::Backspace) e.character = 127;
    return e;
}

void pressKey(MemoryTerminal& t, const KeyEvent& event, std::int64_t atMicros) {
    t.script.push_back(ScriptedKey{event, atMicros});
}

void typeText(MemoryTerminal& t, std::string_view text, std::int64_t atMicros) {
    for (char ch : text) {
        t.script.push_back(ScriptedKey{charKey(ch), atMicros});
        atMicros = 0;
    }
}
