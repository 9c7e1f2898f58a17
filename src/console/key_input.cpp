// readKey, readKeyEcho and keyAvailable over the terminal backend's key events.
#include "console/key_input.h"

#include "console/key_tables.h"

namespace {

constexpr int CtrlCCharacter = 3;
constexpr int CtrlZCharacter = 26;

ShiftState shiftStateOf(const KeyEvent& event) {
    if (event.alt) return ShiftAlt;
    if (event.ctrl) return ShiftCtrl;
    if (event.shift) return ShiftShift;
    return ShiftNormal;
}

bool isExtendedLead(int lead) { return lead == ExtendedLeadZero || lead == ExtendedLeadE0; }

// Returns the lead byte of an extended pair and keeps its second code for the next call.
int deliverPair(Console& c, const ExtendedPair& pair) {
    if (isExtendedLead(pair.lead)) c.pendingKeyCode = pair.code;
    return pair.lead;
}

bool isCtrlC(const KeyEvent& event) { return event.character == CtrlCCharacter && event.ctrl && !event.alt; }
bool isCtrlZ(const KeyEvent& event) { return event.character == CtrlZCharacter && event.ctrl && !event.alt; }

}  // namespace

bool extendedCodeOf(const KeyEvent& event, ExtendedPair& pair) {
    ShiftState state = shiftStateOf(event);
    if (event.enhanced) {
        for (const EnhancedKeyRow& row : enhancedKeyTable) {
            if (row.scanCode == event.scanCode) {
                pair = row.codes.states[state];
                return true;
            }
        }
        return false;
    }
    if (event.scanCode >= PcKeyCount) return false;
    const ExtendedPair& found = pcKeyTable[event.scanCode].states[state];
    if (!isExtendedLead(found.lead) || found.code == 0) return false;
    pair = found;
    return true;
}

namespace {

// A key press that readKey turns into a code: it has a character or an extended code.
bool deliversCode(const KeyEvent& event) {
    ExtendedPair pair;
    return event.character != 0 || extendedCodeOf(event, pair);
}

// Keys a pause keeps for later; beyond that it only waits (a terminal that can no longer
// be read answers every look at once).
constexpr std::size_t MaxTypedAhead = 64;

// A key event taken from the backend while no key read waits: Ctrl+C is the console
// control event, a modifier alone is nothing, any other key waits for readKey.
void takeTypedKey(Console& c, const KeyEvent& event) {
    if (c.controlHandler && isCtrlC(event)) {
        c.controlHandler(c.controlContext);
        return;
    }
    if (deliversCode(event)) c.typedAhead.push_back(event);
}

// A Ctrl+C that came as a signal the handler could not act on runs the control event
// here, at the next look at the keyboard.
void takePendingInterrupt(Console& c) {
    if (!c.interruptPending) return;
    c.interruptPending = 0;
    if (c.controlHandler) c.controlHandler(c.controlContext);
}

}  // namespace

int upperKey(int code) { return (code >= 'a' && code <= 'z') ? code - 32 : code; }

int readKey(Console& c) {
    if (c.pendingKeyCode != -1) {
        int code = c.pendingKeyCode & 0xFF;
        c.pendingKeyCode = -1;
        return code;
    }
    presentConsole(c);
    if (c.backend.keyWait) c.backend.keyWait(c.backend.context);
    for (;;) {
        KeyEvent event;
        if (!c.typedAhead.empty()) {
            event = c.typedAhead.front();
            c.typedAhead.pop_front();
        } else if (!c.backend.readEvent || c.backend.readEvent(c.backend.context, event, -1) != 1) {
            return -1;
        } else if (c.backend.suspend && isCtrlZ(event)) {
            // Only a key the program waits for suspends it: during a transfer keys are
            // looked at with keyAvailable, and Ctrl+Z taken there is no suspend.
            c.backend.suspend(c.backend.context);
            continue;
        }
        ExtendedPair pair;
        if (event.alt && extendedCodeOf(event, pair)) return deliverPair(c, pair);
        if (event.character != 0) return event.character;
        if (extendedCodeOf(event, pair)) return deliverPair(c, pair);
        // A modifier pressed alone: nothing to deliver.
    }
}

int readKeyEcho(Console& c) {
    int code = readKey(c);
    if (code != -1) putCharShow(c, code);
    return code;
}

int readWholeKey(Console& c) {
    int code = readKey(c);
    if (isExtendedLead(code)) readKey(c);
    return code;
}

bool keyAvailable(Console& c) {
    takePendingInterrupt(c);
    if (!c.typedAhead.empty()) return true;
    if (!c.backend.eventWaiting || !c.backend.readEvent) return false;
    while (c.typedAhead.empty() && c.backend.eventWaiting(c.backend.context)) {
        KeyEvent event;
        if (c.backend.readEvent(c.backend.context, event, 0) != 1) return false;
        takeTypedKey(c, event);
    }
    return !c.typedAhead.empty();
}

bool escKeyTaken(Console& c) { return keyAvailable(c) && upperKey(readWholeKey(c)) == KeyEsc; }

void discardTypedKeys(Console& c) {
    // A terminal that can no longer be read has a key waiting at every look: the bound
    // ends the loop there.
    constexpr int MostKeysDropped = 4 * static_cast<int>(MaxTypedAhead);
    for (int dropped = 0; dropped < MostKeysDropped && keyAvailable(c); ++dropped) c.typedAhead.pop_front();
    c.typedAhead.clear();
}

void readKeysDuring(Console& c, int ms) {
    if (!c.clock) return;
    Clock& clock = *c.clock;
    const std::int64_t end = clockMicros(clock) + static_cast<std::int64_t>(ms) * 1000;
    while (c.backend.readEvent && c.typedAhead.size() < MaxTypedAhead) {
        std::int64_t leftMs = (end - clockMicros(clock)) / 1000;
        KeyEvent event;
        int got = leftMs <= 0 ? 0 : c.backend.readEvent(c.backend.context, event, static_cast<int>(leftMs));
        takePendingInterrupt(c);
        if (got != 1) break;
        takeTypedKey(c, event);
    }
    sleepMicros(clock, end - clockMicros(clock));
}
