// The window rules: wrap, scroll, backspace, gotoXY at x <= 0, colours, clear to end of line.
#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace {

// n must not be negative: the cast would turn it into a huge length.
std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// The window is one row high, so the wrap after column 80 is also a scroll, and the scroll empties
// the only row. The 80 x's are gone, and "ab" starts at column 1 and leaves the cursor at 3.
TEST(TextWindow, EightiethCharacterOfOneRowWindowClearsRowAndContinuesAtColumnOne) {
    auto rig = makeTestRig();
    Console& c = rig->console();
    setWindow(c, 1, 25, 80, 25);
    printText(c, "%s", std::string(80, 'x').c_str());
    EXPECT_EQ(screenRow(c, 25), blanks(80));
    printText(c, "ab");
    EXPECT_EQ(screenRow(c, 25), "ab" + blanks(78));
    EXPECT_EQ(whereX(c), 3);
}

TEST(TextWindow, NewLineAtBottomScrollsOnlyTheWindow) {
    auto rig = makeTestRig();
    Console& c = rig->console();
    setWindow(c, 1, 1, 80, 25);
    gotoXY(c, 1, 4);
    printText(c, "banner");
    gotoXY(c, 1, 25);
    printText(c, "status");
    setWindow(c, 1, 5, 80, 24);
    printText(c, "first");
    // The window has 20 rows, 5 to 24. Nineteen line feeds take the cursor from its row 1 to its
    // row 20, which is screen row 24, without scrolling. The line feed after "last" then scrolls
    // once, which moves "last" to row 23.
    for (int i = 0; i < 19; ++i) printText(c, "\r\n");
    printText(c, "last\r\n");
    EXPECT_EQ(screenRow(c, 4).substr(0, 6), "banner");
    EXPECT_EQ(screenRow(c, 25).substr(0, 6), "status");
    EXPECT_EQ(screenRow(c, 5), blanks(80));  // "first" scrolled away
    EXPECT_EQ(screenRow(c, 23).substr(0, 4), "last");
    EXPECT_EQ(whereY(c), 20);
}

TEST(TextWindow, LoneLineFeedKeepsColumnAndCarriageReturnGoesToLeftEdge) {
    auto rig = makeTestRig();
    Console& c = rig->console();
    setWindow(c, 1, 5, 80, 24);
    // The line feed only goes down, so "def" starts at column 4 under the end of "abc". The
    // carriage return goes to column 1 of that same row, where X replaces a blank.
    printText(c, "abc\ndef\rX");
    EXPECT_EQ(screenRow(c, 5).substr(0, 3), "abc");
    EXPECT_EQ(screenRow(c, 6).substr(0, 7), "X  def ");
}

struct BackspaceCase {
    int x, y;  // cursor before (window-relative)
    int expectX, expectY;
};

TEST(TextWindow, BackspaceMovesWithoutErasing) {
    const BackspaceCase cases[] = {
        {1, 1, 1, 1},   // top row, column 1: stays
        {1, 3, 80, 2},  // lower row, column 1: last column of the row above
        {5, 2, 4, 2},
    };
    for (const BackspaceCase& k : cases) {
        auto rig = makeTestRig();
        Console& c = rig->console();
        setWindow(c, 1, 5, 80, 24);
        gotoXY(c, k.x, k.y);
        putChar(c, 'Q');
        // Writing the Q moved the cursor on, so it is put back on the Q before the backspace.
        gotoXY(c, k.x, k.y);
        putChar(c, 8);
        EXPECT_EQ(whereX(c), k.expectX) << k.x << "," << k.y;
        EXPECT_EQ(whereY(c), k.expectY) << k.x << "," << k.y;
        // The window starts at screen row 5, so its row y is screen row 4 + y: row 3 is screen row
        // 7. The Q must still be there after the cursor has left it.
        EXPECT_EQ(screenRow(c, 4 + k.y)[static_cast<std::size_t>(k.x - 1)], 'Q');
    }
}

// Column 0 counts as one step left of column 1, so (0,3) becomes (80,2). Row 1 has no row above it
// in the window, so (0,1) stays on row 1 and still goes to column 80.
TEST(TextWindow, GotoWithColumnZeroLandsInLastColumnOfRowAbove) {
    auto rig = makeTestRig();
    Console& c = rig->console();
    setWindow(c, 1, 5, 80, 24);
    gotoXY(c, 0, 3);
    EXPECT_EQ(whereX(c), 80);
    EXPECT_EQ(whereY(c), 2);
    gotoXY(c, 0, 1);
    EXPECT_EQ(whereX(c), 80);
    EXPECT_EQ(whereY(c), 1);
    // The visible position counts from 0 over the whole screen: column 80 is 79, and window row 1
    // is screen row 5, so 4.
    EXPECT_EQ(c.visibleX, 79);
    EXPECT_EQ(c.visibleY, 4);
}

TEST(TextWindow, ColourOutsideRangeIsIgnoredAndCellsTakeTheCombinedAttribute) {
    auto rig = makeTestRig();
    Console& c = rig->console();
    setTextColor(c, Yellow);
    setBackground(c, Blue);
    // Both values are out of range and must leave the earlier yellow and blue in force. The cell
    // then has the background in its high four bits and the text colour in the low ones.
    setTextColor(c, 132);
    setBackground(c, 16);
    putChar(c, 'A');
    EXPECT_EQ(cellAttr(c, 1, 1), (Blue << 4) | Yellow);
}

TEST(TextWindow, ClearToEolBlanksInBackgroundColourAndKeepsCursor) {
    auto rig = makeTestRig();
    Console& c = rig->console();
    setWindow(c, 1, 5, 80, 24);
    // 79 characters fill the row up to its last cell without making it wrap.
    printText(c, "%s", std::string(79, 'z').c_str());
    setTextColor(c, White);
    setBackground(c, LightGrey);
    gotoXY(c, 1, 1);
    clearToEol(c);
    EXPECT_EQ(screenRow(c, 5), blanks(80));
    // The blanks take only the background: the white text colour set above does not appear in the
    // attribute.
    EXPECT_EQ(cellAttr(c, 1, 5), LightGrey << 4);
    EXPECT_EQ(cellAttr(c, 80, 5), LightGrey << 4);
    EXPECT_EQ(whereX(c), 1);
}

TEST(TextWindow, PrintTextCutsOutputBeyondItsBuffer) {
    auto rig = makeTestRig();
    Console& c = rig->console();
    setWindow(c, 1, 1, 80, 25);
    std::string longText(3000, 'k');
    printText(c, "%s", longText.c_str());
    // Counting cells works only while nothing scrolls away. The window has 25 * 80 = 2000 cells,
    // so the cut text must be shorter than that. One byte of the buffer goes to the terminating
    // zero.
    int written = 0;
    for (int row = 1; row <= 25; ++row)
        for (char ch : screenRow(c, row)) written += ch == 'k';
    EXPECT_EQ(written, PrintTextCapacity - 1);
}

TEST(TextWindow, VisibleCursorMovesOnlyWithPrintTextNotPutChar) {
    auto rig = makeTestRig();
    Console& c = rig->console();
    gotoXY(c, 1, 1);
    putChar(c, 'a');
    EXPECT_EQ(c.visibleX, 0);
    // putChar left the writing position at column 2, where the b now lands. The position becomes
    // column 3, and printText shows it as 2, counted from 0.
    printText(c, "b");
    EXPECT_EQ(c.visibleX, 2);
    WindowSave save;
    saveWindow(c, save);
    setWindow(c, 1, 25, 80, 25);
    restoreWindow(c, save);
    // Column 3 is where the cursor stood when the window was saved.
    EXPECT_EQ(whereX(c), 3);
    EXPECT_EQ(c.windowBottom, 24);
}

}  // namespace
