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

}  // namespace

int upperKey(int code) { return (code >= 'a' && code <= 'z') ? code - 32 : code; }

int readKey(Console& c) {
    if (c.pendingKeyCode != -1) {
        int code = c.pendingKeyCode & 0xFF;
        c.pendingKeyCode = -1;
        return code;
    }
    presentConsole(c);
    for (;;) {
        KeyEvent event;
        if (c.heldEventValid) {
            event = c.heldEvent;
            c.heldEventValid = false;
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

bool keyAvailable(Console& c) {
    if (c.heldEventValid) return true;
    if (!c.backend.eventWaiting || !c.backend.readEvent) return false;
    while (c.backend.eventWaiting(c.backend.context)) {
        KeyEvent event;
        if (c.backend.readEvent(c.backend.context, event, 0) != 1) return false;
        // Outside a key read, Ctrl+C is the console's control event, not a key.
        if (c.controlHandler && isCtrlC(event)) {
            c.controlHandler(c.controlContext);
            continue;
        }
        // A modifier pressed alone: readKey would pass it over and then wait for another
        // key, which a polling loop must never do.
        if (!deliversCode(event)) continue;
        c.heldEvent = event;   // kept for the next readKey
        c.heldEventValid = true;
        return true;
    }
    return false;
}
