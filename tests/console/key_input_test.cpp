// Key events to PC key codes: the enhanced and PC tables, the Alt rule, the pending code.
#include <gtest/gtest.h>

#include <vector>

#include "console/key_input.h"
#include "console/line_editor.h"
#include "tests/support/test_support.h"

namespace {

struct KeyCase {
    const char* name;
    KeyEvent event;
    std::vector<int> codes;
};

KeyEvent raw(std::uint8_t scan, bool shift, bool ctrl, bool alt, std::uint8_t ch = 0, bool enhanced = false) {
    KeyEvent e;
    e.scanCode = scan;
    e.shift = shift;
    e.ctrl = ctrl;
    e.alt = alt;
    e.character = ch;
    e.enhanced = enhanced;
    return e;
}

TEST(KeyInput, EventsGiveTheirPcCodes) {
    const KeyCase cases[] = {
        {"Up", namedKey(NamedKey::Up), {224, 72}},
        {"Alt+C with a character", altKey('c'), {0, 46}},
        {"F1", namedKey(NamedKey::F1), {0, 59}},
        {"Shift+F1", namedKey(NamedKey::F1, true), {0, 84}},
        {"Ctrl+F10", namedKey(NamedKey::F10, false, true), {0, 103}},
        {"Alt+F10", namedKey(NamedKey::F10, false, false, true), {0, 113}},
        {"Shift+Tab", namedKey(NamedKey::ShiftTab), {0, 15}},
        {"F11", namedKey(NamedKey::F11), {224, 133}},
        {"Alt+F12", namedKey(NamedKey::F12, false, false, true), {224, 140}},
        {"Ctrl+Left", namedKey(NamedKey::Left, false, true), {224, 115}},
        {"Alt+Delete", namedKey(NamedKey::Delete, false, false, true), {0, 163}},
        {"Alt+1", altKey('1'), {0, 120}},
        {"Alt+=", altKey('='), {0, 131}},
        {"Ctrl+2", raw(0x03, false, true, false), {0, 3}},
        {"Alt+Esc", raw(0x01, false, false, true, 27), {0, 1}},
        {"Alt+Backspace", raw(0x0E, false, false, true, 8), {0, 14}},
        {"Alt+Enter", raw(0x1C, false, false, true, 13), {0, 28}},
        {"Alt+keypad Enter", raw(0x1C, false, false, true, 13, true), {0, 166}},
        {"Ctrl+keypad /", raw(0x35, false, true, false, 0, true), {0, 149}},
        {"keypad 7 without NumLock", raw(0x47, false, false, false), {0, 71}},
        {"Ctrl+keypad 9", raw(0x49, false, true, false), {0, 132}},
        {"letter", charKey('q'), {'q'}},
        {"Ctrl+C is the character 3 in a key read", ctrlKey('c'), {3}},
        {"Enter", charKey('\r'), {13}},
        {"Ctrl+Enter", namedKey(NamedKey::Enter, false, true), {10}},
        {"Ctrl+Up", namedKey(NamedKey::Up, false, true), {224, 141}},
        {"Ctrl+Tab", raw(0x0F, false, true, false), {0, 148}},
        {"Alt+Tab", raw(0x0F, false, false, true, 9), {0, 15}},
        {"Alt+[", raw(0x1A, false, false, true, '['), {0, 26}},
        {"Alt+/", raw(0x35, false, false, true, '/'), {0, 53}},
        {"Alt+space stays a blank", raw(0x39, false, false, true, ' '), {' '}},
        {"Ctrl+keypad *", raw(0x37, false, true, false), {0, 150}},
        {"Alt+keypad *", raw(0x37, false, false, true, '*'), {0, 55}},
        {"Ctrl+keypad -", raw(0x4A, false, true, false), {0, 142}},
        {"Ctrl+keypad 5", raw(0x4C, false, true, false), {0, 143}},
        {"Ctrl+keypad .", raw(0x53, false, true, false), {0, 147}},
        {"Shift+keypad 7 is the digit", raw(0x47, true, false, false, '7'), {'7'}},
        {"Alt+keypad /", raw(0x35, false, false, true, '/', true), {0, 164}},
        {"Shift+F12", namedKey(NamedKey::F12, true), {224, 136}},
        {"Ctrl+F11", namedKey(NamedKey::F11, false, true), {224, 137}},
    };
    for (const KeyCase& k : cases) {
        auto rig = makeTestRig();
        pressKey(rig->terminal, k.event);
        std::vector<int> got;
        for (std::size_t i = 0; i < k.codes.size(); ++i) got.push_back(readKey(rig->console()));
        EXPECT_EQ(got, k.codes) << k.name;
        EXPECT_EQ(rig->console().pendingKeyCode, -1) << k.name;
    }
}

TEST(KeyInput, KeysWithoutACodeArePassedOver) {
    auto rig = makeTestRig();
    pressKey(rig->terminal, raw(0x2A, true, false, false));  // left Shift
    pressKey(rig->terminal, raw(0x1D, false, true, false));  // Ctrl
    pressKey(rig->terminal, raw(0x02, false, true, false));  // Ctrl+1 has no code
    pressKey(rig->terminal, raw(0x47, false, false, true));  // nor Alt+keypad 7
    pressKey(rig->terminal, charKey('x'));
    EXPECT_EQ(readKey(rig->console()), 'x');
}

// A polling loop asks keyAvailable, then reads one key: a modifier alone must not count,
// or the loop would stop and wait for the next real key.
TEST(KeyInput, KeyAvailableIgnoresAModifierAlone) {
    for (bool withControlHandler : {false, true}) {
        auto rig = makeTestRig();
        Console& c = rig->console();
        if (withControlHandler) c.controlHandler = [](void*) {};
        pressKey(rig->terminal, raw(0x2A, true, false, false));
        EXPECT_FALSE(keyAvailable(c)) << withControlHandler;
        pressKey(rig->terminal, raw(0x38, false, false, true));  // Alt alone
        pressKey(rig->terminal, charKey('\x1b'));
        EXPECT_TRUE(keyAvailable(c)) << withControlHandler;
        EXPECT_EQ(readKey(c), 27) << withControlHandler;
        EXPECT_EQ(rig->terminal.readsPastEnd, 0) << withControlHandler;
    }
}

TEST(KeyInput, SecondCodeWaitsForTheNextReadWithoutAnotherKey) {
    auto rig = makeTestRig();
    pressKey(rig->terminal, namedKey(NamedKey::Up));
    EXPECT_EQ(readKey(rig->console()), 224);
    EXPECT_TRUE(rig->terminal.script.empty());
    EXPECT_FALSE(keyAvailable(rig->console()));  // the pending code is not a waiting key
    EXPECT_EQ(readKey(rig->console()), 72);
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);
}

TEST(KeyInput, EchoShowsTheCodeAsACharacter) {
    auto rig = makeTestRig();
    Console& c = rig->console();
    typeText(rig->terminal, "y");
    EXPECT_EQ(readKeyEcho(c), 'y');
    EXPECT_EQ(screenRow(c, 1)[0], 'y');
    EXPECT_EQ(c.visibleX, 1);
}

TEST(KeyInput, KeyAvailableSeesScriptedKeysOnlyWhenTheirTimeHasCome) {
    auto rig = makeTestRig();
    pressKey(rig->terminal, charKey('\x1b'), 5000);
    EXPECT_FALSE(keyAvailable(rig->console()));
    sleepMillis(rig->ps().clock, 5);
    EXPECT_TRUE(keyAvailable(rig->console()));
    EXPECT_EQ(readKey(rig->console()), 27);
}

TEST(KeyInput, CtrlCOutsideAKeyReadGoesToTheControlHandler) {
    auto rig = makeTestRig();
    Console& c = rig->console();
    int calls = 0;
    c.controlContext = &calls;
    c.controlHandler = [](void* context) { ++*static_cast<int*>(context); };
    pressKey(rig->terminal, ctrlKey('c'));
    pressKey(rig->terminal, charKey('a'));
    EXPECT_TRUE(keyAvailable(c));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(readKey(c), 'a');
}

// Terminal bytes are decoded with the time they are read. A pause reads the terminal as
// the bytes come, so Esc and a key typed 0.4 s after it stay two keys; read together at
// the end of the pause, they would be Alt with that key.
TEST(KeyInput, KeysTypedDuringAPauseKeepTheirArrivalTime) {
    const struct {
        const char* name;
        std::int64_t secondAt;  // milliseconds
        std::vector<int> codes;
    } cases[] = {
        {"Esc, then n at human speed", 500, {27, 'n'}}, {"Esc and n sent together", 100, {0, 49}},  // Alt+N
    };
    for (const auto& k : cases) {
        auto rig = makeTestRig();
        Console& c = rig->console();
        typeBytes(rig->terminal, "\x1b", 100 * 1000);
        typeBytes(rig->terminal, "n", k.secondAt * 1000);
        pauseMillis(c, 1000);
        EXPECT_EQ(rig->ps().clock.virtualMicros, 1000 * 1000) << k.name;
        std::vector<int> codes;
        while (keyAvailable(c) || c.pendingKeyCode != -1) codes.push_back(readKey(c));
        EXPECT_EQ(codes, k.codes) << k.name;
        EXPECT_EQ(rig->terminal.readsPastEnd, 0) << k.name;
    }
}

TEST(KeyInput, UpperKeyChangesOnlyLowerCaseLetters) {
    EXPECT_EQ(upperKey('a'), 'A');
    EXPECT_EQ(upperKey('z'), 'Z');
    EXPECT_EQ(upperKey('{'), '{');
    EXPECT_EQ(upperKey(224), 224);
    EXPECT_EQ(upperKey(-1), -1);
}

}  // namespace

namespace {

// Ctrl+Z at a key read hands the terminal to the shell and the read goes on; Ctrl+Z seen
// by a polling loop (a transfer) is an ordinary key, so the link is never left hanging.
TEST(KeyInput, CtrlZSuspendsOnlyAtAKeyRead) {
    auto rig = makeTestRig();
    Console& c = rig->console();
    MemoryTerminal& t = rig->terminal;
    pressKey(t, ctrlKey('z'));
    typeText(t, "a");
    EXPECT_EQ(readKey(c), 'a');
    EXPECT_EQ(t.suspensions, 1);

    pressKey(t, ctrlKey('z'));
    ASSERT_TRUE(keyAvailable(c));
    EXPECT_EQ(readKey(c), 26);
    EXPECT_EQ(t.suspensions, 1);

    // In an entry the line goes on as it was after fg: no bell, nothing typed.
    typeText(t, "a");
    pressKey(t, ctrlKey('z'));
    typeText(t, "b\r");
    std::string buffer;
    EXPECT_EQ(editLine(c, buffer, 80, EditorIgnoresExtendedKeys), 2);
    EXPECT_EQ(buffer, "AB");
    EXPECT_EQ(t.suspensions, 2);
    EXPECT_EQ(t.bells, 0);
}

}  // namespace
