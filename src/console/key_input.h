// Keyboard input with the PC convention: a key without a character arrives as a lead
// byte (0 or 224) followed by a second code. While Alt is held, a key with an extended
// code yields that code even when it also has a character.
#pragma once
#include <cstdint>

#include "console/console.h"

constexpr int KeyEsc = 27;
constexpr int KeyEnter = 13;
constexpr int KeyLineFeed = 10;
constexpr int KeyBackspace = 8;
constexpr int ExtendedLeadZero = 0;
constexpr int ExtendedLeadE0 = 224;

// Second codes of extended keys the program acts on.
enum ExtendedCode : int {
    CodeHome = 71,
    CodeUp = 72,
    CodePageUp = 73,
    CodeLeft = 75,
    CodeRight = 77,
    CodeEnd = 79,
    CodeDown = 80,
    CodePageDown = 81,
    CodeInsert = 82,
    CodeDelete = 83,
    CodeAltS = 31,
    CodeAltJ = 36,
    CodeAltK = 37,
    CodeAltC = 46,
};

struct ExtendedPair {
    std::uint8_t lead = 0;  // 0 or 224 for an extended code; anything else: plain
    std::uint8_t code = 0;
};

// The extended code of a key event, looked up in the enhanced or the PC table with the
// shift state chosen Alt, then Ctrl, then Shift, then normal. False when the key has none.
bool extendedCodeOf(const KeyEvent& event, ExtendedPair& pair);

// One code 0-255, or -1 when the console cannot be read. Waits for a key.
int readKey(Console& c);
// readKey, then the code is shown with putCharShow.
int readKeyEcho(Console& c);
// readKey that takes an extended key whole: its second code is read too, so nothing of
// the key is left for the next read. The result is the first code.
int readWholeKey(Console& c);
// True when a key press with a character or an extended code waits. Never waits.
bool keyAvailable(Console& c);
// A polling loop's look at the keyboard: a waiting key is taken whole; true when it was
// Esc. Every other key is dropped.
bool escKeyTaken(Console& c);
// Waits `ms` on the console's clock and reads what is typed meanwhile, so each key keeps
// the time it came (Esc and a key typed after it stay two keys) and Ctrl+C is the
// control event at once. The keys wait for the next readKey.
void readKeysDuring(Console& c, int ms);

// Drops every key typed before now: the keys read meanwhile and those the terminal holds
// (Ctrl+C among them is still the control event). A question that can replace, rename or
// discard a file calls it once it is shown, so only a key pressed after it answers it.
void discardTypedKeys(Console& c);

// Upper-cases a-z, leaves every other code as it is.
int upperKey(int code);
