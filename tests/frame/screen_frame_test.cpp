// The banner and the status line, cell by cell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/screen_frame.h"
#include "tests/support/test_support.h"

namespace {

// Draws the banner, status line and messages on a simulated 80-column console and compares
// characters, colours, window and cursor with expected values. Each test takes a fresh rig, so no
// screen state passes between tests. An expected row is a full 80-character string built by the
// helpers. Rows and columns given to the screen readers count from 1, while the console's own
// window and cursor fields count from 0. An attribute holds the background in its high four bits
// and the foreground in the low four.
constexpr std::uint8_t BannerAttr = (LightGrey << 4) | Blue;
constexpr std::uint8_t WorkAttr = White;

std::string row(char left, char fill, char right) {
    return std::string(1, left) + std::string(78, fill) + std::string(1, right);
}

// The left border takes one of the 79 characters, so inner text may have up to 78; anything longer
// is silently cut before the right border lands in column 80.
std::string boxed(const std::string& inner) {
    std::string s = "\xB3" + inner;
    s.resize(79, ' ');
    return s + "\xB3";
}

TEST(ScreenFrame, ShortBannerRowsStatusLineAndWorkWindow) {
    auto rig = makeTestRig();
    Console& c = rig->console();
    drawBanner(c, false);
    EXPECT_EQ(screenRow(c, 1), row('\xD5', '\xCD', '\xB8'));
    EXPECT_EQ(screenRow(c, 2), boxed("VELTHAR VANTOLIX 6.00d"));
    // Only the borders and the year are pinned here; other wording in this row can change without
    // failing the test.
    std::string maker = screenRow(c, 3);
    EXPECT_EQ(maker.front(), '\xB3');
    EXPECT_EQ(maker.back(), '\xB3');
    EXPECT_NE(maker.find(" 2006"), std::string::npos);
    EXPECT_EQ(screenRow(c, 4), row('\xD4', '\xCD', '\xBE'));
    EXPECT_EQ(screenRow(c, 25), " [Esc] >Exit    [Enter] ><Default>" + std::string(46, ' '));
    for (int col = 1; col <= 80; ++col) {
        EXPECT_EQ(cellAttr(c, col, 2), BannerAttr) << col;
        EXPECT_EQ(cellAttr(c, col, 5), WorkAttr) << col;
    }
    EXPECT_EQ(cellAttr(c, 1, 25), LightGrey << 4);  // cleared to end of line
    EXPECT_EQ(cellAttr(c, 2, 25), BannerAttr);      // the text in blue
    EXPECT_EQ(cellAttr(c, 40, 25), LightGrey << 4);
    // These positions are relative to the work window, so 1,1 is its top left corner, not the
    // screen's.
    EXPECT_EQ(whereX(c), 1);
    EXPECT_EQ(whereY(c), 1);
    EXPECT_EQ(c.cursorY, 4);  // row 5 of the screen
    EXPECT_EQ(c.foregroundBits, White);
    EXPECT_EQ(c.backgroundBits, 0);
}

TEST(ScreenFrame, TallBannerLeavesFiveEmptyRowsAndWorkWindowFromRowTen) {
    auto rig = makeTestRig();
    Console& c = rig->console();
    drawBanner(c, true);
    for (int r = 4; r <= 8; ++r) EXPECT_EQ(screenRow(c, r), boxed("")) << r;
    EXPECT_EQ(screenRow(c, 9), row('\xD4', '\xCD', '\xBE'));
    // Counted from 0, 9 to 23 means screen rows 10 to 24, which keeps row 25 for the status line.
    EXPECT_EQ(c.windowTop, 9);
    EXPECT_EQ(c.windowBottom, 23);
}

TEST(ScreenFrame, WorkWindowOutputNeverTouchesBannerOrStatusRow) {
    auto rig = makeTestRig();
    Console& c = rig->console();
    drawBanner(c, false);
    // At most 20 rows lie between the banner and row 25, so 40 lines force the work window to
    // scroll.
    for (int i = 0; i < 40; ++i) printText(c, "line %d\r\n", i);
    EXPECT_EQ(screenRow(c, 4), row('\xD4', '\xCD', '\xBE'));
    EXPECT_EQ(screenRow(c, 25).substr(0, 12), " [Esc] >Exit");
}

TEST(ScreenFrame, StatusKindsColoursAndBeep) {
    auto rig = makeTestRig();
    Console& c = rig->console();
    showStatus(c, "DOWNLOADING> ", StatusNotice);
    EXPECT_EQ(cellAttr(c, 2, 25), (LightGrey << 4) | Yellow);
    std::int64_t before = clockMillis(rig->ps().clock);
    showStatus(c, "INDEX FULL", StatusAlert);
    // The count covers both calls, so there is one bell in total.
    EXPECT_EQ(rig->terminal.bells, 1);
    EXPECT_EQ(clockMillis(rig->ps().clock) - before, 1000);
    EXPECT_EQ(cellAttr(c, 2, 25), (LightGrey << 4) | White);            // the colour left in force
    // Without the blanking, "G>" of the longer earlier text would remain after the new one.
    EXPECT_EQ(screenRow(c, 25), " INDEX FULL" + std::string(69, ' '));  // the row is blanked first
    // The window stays on row 25 after the call, so a caller must set its own window before
    // printing elsewhere.
    EXPECT_EQ(c.windowTop, 24);
}

TEST(ScreenFrame, LongStatusTextScrollsWithinItsRow) {
    auto rig = makeTestRig();
    Console& c = rig->console();
    // Text starts in column 2, so 79 characters fill the row to column 80 and "tail" lands in
    // column 1 after the scroll.
    std::string text(79, 'a');
    text += "tail";
    showStatus(c, text.c_str(), StatusInfo);
    EXPECT_EQ(screenRow(c, 25).substr(0, 4), "tail");
}

}  // namespace

namespace {

TEST(ScreenFrame, TheSimulatedModuleIsMarkedInTheBannerWithoutMovingTheCursor) {
    auto rig = makeTestRig();
    Console& c = rig->console();
    drawBanner(c, false);
    printText(c, " Enter COM Port");
    const int x = whereX(c), y = whereY(c);
    markSimulatedModule(c);
    std::string title = boxed("VELTHAR VANTOLIX 6.00d");
    // Offset 62 is column 63; the 16 characters end in column 78, leaving a blank before the
    // border.
    title.replace(62, 16, "SIMULATED MODULE");
    EXPECT_EQ(screenRow(c, 2), title);
    EXPECT_EQ(cellAttr(c, 63, 2), (LightGrey << 4) | Red);
    EXPECT_EQ(cellAttr(c, 62, 2), BannerAttr);
    EXPECT_EQ(whereX(c), x);
    EXPECT_EQ(whereY(c), y);
    printText(c, "!");  // still in the work window, white on black
    EXPECT_EQ(screenRow(c, 5).substr(0, 16), " Enter COM Port!");
    EXPECT_EQ(cellAttr(c, 16, 5), WorkAttr);
}


std::string trimmedRow(const Console& c, int r) {
    std::string text = screenRow(c, r);
    // On a blank row the search gives npos, and adding 1 wraps to 0, so the whole text is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// A long message goes on in the advice column, broken at a blank, a path without blanks
// after a "/", a word longer than a row where it must; the next text starts on a fresh row.
TEST(ScreenFrame, LongMessagesWrapAtABlankNeverInsideAWord) {
    struct Case {
        std::string text;
        std::vector<std::string> rows;
    };
    const std::string path = "/srv/heater-data/" + std::string(40, 'a') + "/" + std::string(30, 'b');
    // Continuation rows indent by 15, the width of " *** ERROR *** ", and text stops at column 79:
    // 64 letters fit and 6 go on.
    const std::string word(70, 'w');
    const Case cases[] = {
        {" *** ERROR *** short", {" *** ERROR *** short"}},
        {"               Nothing of this download was saved: free some space or choose another folder",
         {"               Nothing of this download was saved: free some space or choose",
          "               another folder"}},
        {" *** ERROR *** No file can be made in " + path,
         {" *** ERROR *** No file can be made in", "               /srv/heater-data/" + std::string(40, 'a') + "/",
          "               " + std::string(30, 'b')}},
        {" *** ERROR *** " + word + " end",
         {" *** ERROR ***", "               " + std::string(64, 'w'), "               wwwwww end"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        auto rig = makeTestRig();
        Console& c = rig->console();
        drawBanner(c, false);
        printMessageLine(c, k.text);
        printText(c, "\r\n Next question: ");
        // The banner leaves the cursor on row 5 and the message starts a new row, hence 6.
        for (std::size_t i = 0; i < k.rows.size(); ++i) EXPECT_EQ(trimmedRow(c, 6 + static_cast<int>(i)), k.rows[i]);
        EXPECT_EQ(trimmedRow(c, 6 + static_cast<int>(k.rows.size())), " Next question:");
    }
}

}  // namespace
