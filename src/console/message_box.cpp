// A boxed message over the screen; the cells underneath are put back afterwards.
#include "console/message_box.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "console/key_input.h"
#include "console/colour_roles.h"
#include "console/colour_roles.h"

namespace {

constexpr int BoxWidth = 60;
constexpr std::uint8_t BoxTopLeft = 0xC9, BoxTopRight = 0xBB, BoxBottomLeft = 0xC8, BoxBottomRight = 0xBC,
                       BoxHorizontal = 0xCD, BoxVertical = 0xBA;

// Coordinates count from 0. Cells outside the screen are dropped, which keeps writes inside the
// array.
void putCell(Console& c, int x, int y, std::uint8_t ch, std::uint8_t attr) {
    if (x < 0 || x >= ScreenColumns || y < 0 || y >= ScreenRows) return;
    c.cells[y][x] = Cell{ch, attr};
}

// Fills exactly `width` cells: longer text is cut, shorter text is padded with blanks.
void putTextAt(Console& c, int x, int y, const std::string& text, std::uint8_t attr, int width) {
    for (int i = 0; i < width; ++i) {
        std::uint8_t ch =
            i < static_cast<int>(text.size()) ? static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]) : ' ';
        putCell(c, x + i, y, ch, attr);
    }
}

// Splits the text into rows of at most `width` characters, at blanks where possible.
std::vector<std::string> wrapText(const std::string& text, std::size_t width) {
    std::vector<std::string> rows;
    std::string rest = text;
    // At most 12 rows are made, which bounds the height of the box; text beyond them is dropped.
    while (!rest.empty() && rows.size() < 12) {
        if (rest.size() <= width) {
            rows.push_back(rest);
            break;
        }
        // The search includes the position just after a full row: with width 56, a blank at index
        // 56 gives a row of 56 characters. A blank at index 0 does not count, as it would make an
        // empty row.
        std::size_t cut = rest.rfind(' ', width);
        bool atBlank = cut != std::string::npos && cut != 0;
        if (!atBlank) cut = width;
        rows.push_back(rest.substr(0, cut));
        rest = rest.substr(atBlank ? cut + 1 : cut);  // the blank at the break is not shown
    }
    return rows;
}

}  // namespace

void showMessageBox(Console& c, const std::string& caption, const std::string& text) {
    Cell saved[ScreenRows][ScreenColumns];
    std::memcpy(saved, c.cells, sizeof saved);
    std::int16_t savedVisibleX = c.visibleX, savedVisibleY = c.visibleY;

    const std::uint8_t boxAttr = roleAttribute(ColourRole::Box);
    const std::uint8_t captionAttr = roleAttribute(ColourRole::BoxCaption);
    const int inner = BoxWidth - 4;
    std::vector<std::string> rows = wrapText(text, static_cast<std::size_t>(inner));
    // Five rows besides the text: two of frame, a blank one above and below the text, and the
    // button. Three text rows on a 25-row screen give height 8 and top 8, with text in rows 10 to
    // 12, the button in 14 and the lower frame in 15.
    const int height = static_cast<int>(rows.size()) + 5;
    const int left = (ScreenColumns - BoxWidth) / 2;
    const int top = std::max(0, (ScreenRows - height) / 2);

    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + BoxWidth; ++x) putCell(c, x, y, ' ', boxAttr);
    for (int x = left + 1; x < left + BoxWidth - 1; ++x) {
        putCell(c, x, top, BoxHorizontal, boxAttr);
        putCell(c, x, top + height - 1, BoxHorizontal, boxAttr);
    }
    for (int y = top + 1; y < top + height - 1; ++y) {
        putCell(c, left, y, BoxVertical, boxAttr);
        putCell(c, left + BoxWidth - 1, y, BoxVertical, boxAttr);
    }
    putCell(c, left, top, BoxTopLeft, boxAttr);
    putCell(c, left + BoxWidth - 1, top, BoxTopRight, boxAttr);
    putCell(c, left, top + height - 1, BoxBottomLeft, boxAttr);
    putCell(c, left + BoxWidth - 1, top + height - 1, BoxBottomRight, boxAttr);
    std::string title = " " + caption + " ";
    // Drawn after the frame, because it replaces part of the top edge.
    putTextAt(c, left + 2, top, title, captionAttr, static_cast<int>(title.size()));
    for (std::size_t i = 0; i < rows.size(); ++i)
        putTextAt(c, left + 2, top + 2 + static_cast<int>(i), rows[i], boxAttr, inner);
    const std::string ok = "[ OK ]";
    int okX = left + (BoxWidth - static_cast<int>(ok.size())) / 2;
    putTextAt(c, okX, top + height - 2, ok, captionAttr, static_cast<int>(ok.size()));
    // Puts the cursor on the O of the button.
    c.visibleX = static_cast<std::int16_t>(okX + 2);
    c.visibleY = static_cast<std::int16_t>(top + height - 2);
    c.dirty = true;

    for (;;) {
        int key = readKey(c);
        // Ctrl+Enter arrives as a line feed and closes the box too. -1 must end the loop, since a
        // console that cannot be read would give no closing key.
        if (key == KeyEnter || key == KeyEsc || key == -1 || key == KeyLineFeed) break;
        // The second code is read and dropped, or it could pass for a key of its own: Alt+] sends
        // 0 and then 27, which would close the box as Esc.
        if (key == ExtendedLeadZero || key == ExtendedLeadE0) readKey(c);
    }

    std::memcpy(c.cells, saved, sizeof saved);
    c.visibleX = savedVisibleX;
    c.visibleY = savedVisibleY;
    c.dirty = true;
    // Presented at once, so the box is gone from the screen before the caller goes on.
    presentConsole(c);
}
