// editLine and editPath: the typing, deleting, cursor and result rules.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "console/line_editor.h"
#include "tests/support/test_support.h"

namespace {

using Script = std::function<void(MemoryTerminal&)>;

// One run of an editor: the keys to press, and the text and result it must leave. The result is
// the length of the text; Esc is the special case, with the text "\x1b" and the result 1.
struct EditCase {
    const char* name;
    // The editLine cases leave it empty, and their loop does not read it.
    std::string start;  // editPath: the text on entry
    Script keys;
    std::string expectText;
    int expectResult;
};

// Puts the keys into the terminal's input in the order given. The editor reads them later, when it
// runs.
void keys(MemoryTerminal& t, std::initializer_list<KeyEvent> events) {
    for (const KeyEvent& e : events) pressKey(t, e);
}

KeyEvent k(NamedKey n) { return namedKey(n); }

TEST(EditLine, Cases) {
    const EditCase cases[] = {
        {"upper-cases and echoes", "", [](MemoryTerminal& t) { typeText(t, "c1234\r"); }, "C1234", 5},
        {"backspace first does nothing", "", [](MemoryTerminal& t) { typeText(t, "\bab\b\r"); }, "A", 1},
        {"esc", "", [](MemoryTerminal& t) { typeText(t, "ab\x1b"); }, "\x1b", 1},
        {"extended key ignored in mode 0", "",
         [](MemoryTerminal& t) {
             keys(t, {k(NamedKey::Up)});
             typeText(t, "x\r");
         },
         "X", 1},
        // The code page's letters too: "Jürgen Müller, José, François, Peña" (code page 437
        // bytes, as the keyboard gives them); â has no capital in the code page: A.
        {"upper-cases the code page's letters", "",
         [](MemoryTerminal& t) {
             // The literal is split after \xa4 because a hex escape takes in the hex digits that
             // follow, and the next letter, 'a', is one. The expected length of 42 counts code
             // page bytes, one for each character.
             typeText(t,
                      "j\x81rgen m\x81ller, jos\x82, fran\x87ois, pe\xa4"
                      "a, \x83\x84\x86\x91\x94\r");
         },
         "J\x9aRGEN M\x9aLLER, JOS\x90, FRAN\x80OIS, PE\xa5"
         "A, A\x8e\x8f\x92\x99",
         42},
        {"capitals and signs of the code page stay", "", [](MemoryTerminal& t) { typeText(t, "\x9a\x9c\xe1\xf8\r"); },
         "\x9a\x9c\xe1\xf8", 4},
    };
    for (const EditCase& c : cases) {
        auto rig = makeTestRig();
        // The whole script is queued before the edit starts, since editLine does not return until
        // the edit is over and nothing could press keys meanwhile.
        c.keys(rig->terminal);
        std::string buffer;
        int result = editLine(rig->console(), buffer, 80, EditorIgnoresExtendedKeys);
        EXPECT_EQ(buffer, c.expectText) << c.name;
        EXPECT_EQ(result, c.expectResult) << c.name;
        // Zero means that the editor stopped at the finishing key and did not ask for input beyond
        // the script.
        EXPECT_EQ(rig->terminal.readsPastEnd, 0) << c.name;
    }
}

// A control character that no editing rule uses would split a one-line value (a line
// feed in the owner's name splits the download file, the index and the configuration):
// both editors refuse it with the bell, store nothing and show nothing.
TEST(LineEditors, ControlCharactersAreRefusedWithTheBell) {
    const struct {
        const char* name;
        KeyEvent key;
    } cases[] = {
        {"Ctrl+J", ctrlKey('j')},
        {"Ctrl+Enter", namedKey(NamedKey::Enter, false, true)},
        {"Tab", namedKey(NamedKey::Tab)},
        {"Ctrl+Z", ctrlKey('z')},
        {"Ctrl+C", ctrlKey('c')},
        {"Ctrl+A", ctrlKey('a')},
        {"Ctrl+Backspace", namedKey(NamedKey::Backspace, false, true)},
    };
    for (const auto& c : cases) {
        // Runs the same key through both editors, since the rule must hold in each.
        for (bool path : {false, true}) {
            auto rig = makeTestRig();
            // A terminal without job control: there Ctrl+Z is a control character too.
            rig->console().backend.suspend = nullptr;
            // The refused key goes between two letters, so each way of going wrong shows: a stored
            // character would make the length 3, and an edit ended by the key would lose the 'B'.
            typeText(rig->terminal, "a");
            pressKey(rig->terminal, c.key);
            typeText(rig->terminal, "b\r");
            std::string buffer;
            int result = path ? editPath(rig->console(), buffer, 260, EditorEndsOnExtendedKey)
                              : editLine(rig->console(), buffer, 80, EditorIgnoresExtendedKeys);
            EXPECT_EQ(buffer, "AB") << c.name << (path ? " editPath" : " editLine");
            EXPECT_EQ(result, 2) << c.name;
            // Exactly one bell: the refused key rings, and the letters and Enter do not.
            EXPECT_EQ(rig->terminal.bells, 1) << c.name;
            // editPath puts a blank before the text, so its letters start in the second column.
            EXPECT_EQ(screenRow(rig->console(), 1).substr(0, 4), path ? " AB " : "AB  ") << c.name;
            EXPECT_EQ(rig->terminal.readsPastEnd, 0) << c.name;
        }
    }
}

// The key is reported through the buffer: the result is -1 and the text is one character whose
// value is the scan code. Up is 0x48, which is 'H', and Alt+C is 0x2E, which is '.'.
TEST(EditLine, ExtendedKeyEndsTheEditInModeMinusOne) {
    auto rig = makeTestRig();
    pressKey(rig->terminal, namedKey(NamedKey::Up));
    std::string buffer;
    EXPECT_EQ(editLine(rig->console(), buffer, 80, EditorEndsOnExtendedKey), -1);
    EXPECT_EQ(buffer, "H");
    pressKey(rig->terminal, altKey('c'));
    // The buffer still holds "H" from the first edit. Getting "." and not "H." shows that editLine
    // does not build on the old contents.
    EXPECT_EQ(editLine(rig->console(), buffer, 80, EditorEndsOnExtendedKey), -1);
    EXPECT_EQ(buffer, ".");  // 46
}

// A size of 80 leaves room for 79 characters, and the 79th ends the edit by itself. No further key
// is read, unlike in editPath, which takes one more.
TEST(EditLine, FullBufferReturnsWithoutEnter) {
    auto rig = makeTestRig();
    typeText(rig->terminal, std::string(79, 'q'));
    std::string buffer;
    EXPECT_EQ(editLine(rig->console(), buffer, 80, EditorIgnoresExtendedKeys), 79);
    EXPECT_EQ(buffer, std::string(79, 'Q'));
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);
}

TEST(EditLine, BackspaceBlanksTheCharacterOnScreen) {
    auto rig = makeTestRig();
    typeText(rig->terminal, "ab\b\r");
    std::string buffer;
    editLine(rig->console(), buffer, 80, EditorIgnoresExtendedKeys);
    EXPECT_EQ(screenRow(rig->console(), 1).substr(0, 3), "A  ");
    // Columns count from 1, so 2 is the place right after the 'A', where the next letter would go.
    EXPECT_EQ(whereX(rig->console()), 2);
}

// Enter returns the text to the left of the cursor, not the whole line. That is why several
// scripts press End before Enter: without it, the overwrite case would give "D" and not "D:\DATA".
TEST(EditPath, Cases) {
    const EditCase cases[] = {
        {"enter at once", "C:\\DATA", [](MemoryTerminal& t) { typeText(t, "\r"); }, "C:\\DATA", 7},
        {"typing drops the rest", "C:\\DATA",
         [](MemoryTerminal& t) {
             // From the start of the text the first typed letter replaces everything after it, so
             // "C:\DATA" becomes "D".
             keys(t, {k(NamedKey::Home)});
             typeText(t, "d\r");
         },
         "D", 1},
        {"overwrite", "C:\\DATA",
         [](MemoryTerminal& t) {
             // Insert switches to overwriting, where a typed letter replaces the one under the
             // cursor and the rest stays.
             keys(t, {k(NamedKey::Insert), k(NamedKey::Home)});
             typeText(t, "d");
             keys(t, {k(NamedKey::End)});
             typeText(t, "\r");
         },
         "D:\\DATA", 7},
        {"right stops on the last character", "C:\\DATA",
         [](MemoryTerminal& t) {
             keys(t, {k(NamedKey::Home)});
             // Six steps from Home put the cursor on the seventh and last character. Enter then
             // keeps the six before it, "C:\DAT".
             for (int i = 0; i < 6; ++i) keys(t, {k(NamedKey::Right)});
             typeText(t, "\r");
         },
         "C:\\DAT", 6},
        {"delete everything", "ABC",
         [](MemoryTerminal& t) {
             // Delete takes the character under the cursor and the rest moves up, so three presses
             // at the start empty "ABC". The result is then 0, a valid empty text.
             keys(t, {k(NamedKey::Home), k(NamedKey::Delete), k(NamedKey::Delete), k(NamedKey::Delete)});
             typeText(t, "\r");
         },
         "", 0},
        {"dropped characters never come back", "ABC",
         [](MemoryTerminal& t) {
             keys(t, {k(NamedKey::Home)});
             typeText(t, "x");
             // After the 'x' there is nothing to the right of the cursor. Delete must not bring
             // back the old "BC" that typing has dropped.
             keys(t, {k(NamedKey::Delete)});
             typeText(t, "\r");
         },
         "X", 1},
        {"ctrl+left acts as delete", "ABC",
         [](MemoryTerminal& t) {
             // With Ctrl held, Left does not move the cursor; at the start it removes the 'A'
             // under it.
             keys(t, {k(NamedKey::Home), namedKey(NamedKey::Left, false, true)});
             keys(t, {k(NamedKey::End)});
             typeText(t, "\r");
         },
         "BC", 2},
        {"backspace in the middle", "ABCD",
         [](MemoryTerminal& t) {
             // Two steps left of the end put the cursor on the 'C', so Backspace removes the 'B'
             // before it.
             keys(t, {k(NamedKey::Left), k(NamedKey::Left)});
             typeText(t, "\b");
             keys(t, {k(NamedKey::End)});
             typeText(t, "\r");
         },
         "ACD", 3},
        {"esc", "ABC", [](MemoryTerminal& t) { typeText(t, "\x1b"); }, "\x1b", 1},
    };
    for (const EditCase& c : cases) {
        auto rig = makeTestRig();
        c.keys(rig->terminal);
        // The buffer goes in as the starting text and comes back as the result, so it must be a
        // fresh copy for the case.
        std::string buffer = c.start;
        int result = editPath(rig->console(), buffer, 260, EditorEndsOnExtendedKey);
        EXPECT_EQ(buffer, c.expectText) << c.name;
        EXPECT_EQ(result, c.expectResult) << c.name;
        EXPECT_EQ(rig->terminal.readsPastEnd, 0) << c.name;
    }
}

TEST(EditPath, ScreenFollowsBackspaceAndDelete) {
    auto rig = makeTestRig();
    Console& c = rig->console();
    pressKey(rig->terminal, namedKey(NamedKey::Left));
    pressKey(rig->terminal, namedKey(NamedKey::Left));
    typeText(rig->terminal, "\b");                        // ABCD -> ACD, cursor on C
    pressKey(rig->terminal, namedKey(NamedKey::Delete));  // -> AD
    // Esc ends the edit and leaves the screen as it was, so the checks below see the state after
    // the last deletion.
    typeText(rig->terminal, "\x1b");
    std::string buffer = "ABCD";
    editPath(c, buffer, 260, EditorEndsOnExtendedKey);
    EXPECT_EQ(screenRow(c, 1).substr(0, 6), " AD   ");
    // The blank is in column 1 and the 'A' in column 2, so the cursor stands on the 'D'.
    EXPECT_EQ(whereX(c), 3);
}

TEST(EditPath, CursorMovesAcrossAWrappedPath) {
    auto rig = makeTestRig();
    Console& c = rig->console();
    // With the leading blank this fills the 80 columns of row 1 and 21 of row 2. The cursor starts
    // on the second row, and Home has to bring it back up.
    std::string start(100, 'P');
    pressKey(rig->terminal, namedKey(NamedKey::Home));
    typeText(rig->terminal, "\x1b");
    editPath(c, start, 260, EditorEndsOnExtendedKey);
    EXPECT_EQ(whereY(c), 1);
    EXPECT_EQ(whereX(c), 2);  // after the leading blank
}

// A path that wraps onto a second row: what typing, Delete and Backspace drop from the
// text leaves no character behind on the later row either.
TEST(EditPath, DroppedCharactersLeaveNoTraceOnAWrappedRow) {
    struct Case {
        const char* name;
        Script keys;
        // The rows are compared over their full width of 80, trailing blanks included. As the text
        // is all the same letter, the number of letters on row 2 is what gives a leftover away:
        // one deletion must turn 21 into 20.
        std::string row1;
        std::string row2;
    };
    const std::string text(100, 'A');  // " " + 100 characters: row 2 holds 21 of them
    const Case cases[] = {
        {"typing at the start",
         [](MemoryTerminal& t) {
             keys(t, {k(NamedKey::Home)});
             typeText(t, "x\x1b");
         },
         " X" + std::string(78, ' '), std::string(80, ' ')},
        {"delete at the start",
         [](MemoryTerminal& t) {
             keys(t, {k(NamedKey::Home), k(NamedKey::Delete)});
             typeText(t, "\x1b");
         },
         " " + std::string(79, 'A'), std::string(20, 'A') + std::string(60, ' ')},
        {"backspace on the first row",
         [](MemoryTerminal& t) {
             keys(t, {k(NamedKey::Home), k(NamedKey::Right)});
             typeText(t, "\b\x1b");
         },
         " " + std::string(79, 'A'), std::string(20, 'A') + std::string(60, ' ')},
    };
    for (const Case& c : cases) {
        auto rig = makeTestRig();
        Console& console = rig->console();
        c.keys(rig->terminal);
        std::string buffer = text;
        editPath(console, buffer, 260, EditorEndsOnExtendedKey);
        EXPECT_EQ(screenRow(console, 1), c.row1) << c.name;
        EXPECT_EQ(screenRow(console, 2), c.row2) << c.name;
        // Clearing the end of the text means writing on row 2; the cursor must return to the
        // editing position on row 1 afterwards.
        EXPECT_EQ(whereY(console), 1) << c.name;
    }
}

// A limit of 3 allows three characters, and the edit then waits for one more key. The 'z' is that
// key: it ends the edit and is not stored. A script of just "abc" would make the editor read past
// its end.
TEST(EditPath, MaximumLengthEndsTheEdit) {
    auto rig = makeTestRig();
    typeText(rig->terminal, "abcz");
    std::string buffer;
    EXPECT_EQ(editPath(rig->console(), buffer, 3, EditorEndsOnExtendedKey), 3);
    EXPECT_EQ(buffer, "ABC");  // the fourth key was used up as the finishing key
    EXPECT_EQ(rig->terminal.readsPastEnd, 0);
}

}  // namespace
