// The index list: a scrolling page of the index records with a highlight bar, from
// which a download is picked for viewing.
#include "index/index_list.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/key_input.h"
#include "frame/screen_frame.h"
#include "console/colour_roles.h"
#include "frame/config_state.h"
#include "frame/index_state.h"

namespace {

constexpr int ListTopScreenRow = 6, ListBottomScreenRow = 24, HeaderScreenRow = 5;
constexpr int TitleColumn = 50, TitleRow = 2;
constexpr std::size_t TitleNameChars = 24;
constexpr std::size_t TitleColumns = 30;
constexpr std::size_t RowColumns = 78;
constexpr int ParkColumn = 79;  // where the cursor waits, out of the way of the text
constexpr const char* ColumnHeader = " OWNER                             VCM SERIAL #  HEATER SERIAL #  DOWNLOAD DATE ";
constexpr const char* ListKeyHelp = "[Esc] >Exit    [Enter] >Select";

struct ListView {
    int sel = 1;  // the highlighted record
    int row = 1;  // its list row
    int top = 1;  // the record on list row 1
};

// The records that can be shown: never more than the table holds.
int listedCount(const IndexState& index) { return std::clamp(index.count, 0, static_cast<int>(index.table.size())); }

void useListWindow(Console& c) {
    setWindow(c, 1, ListTopScreenRow, ScreenColumns, ListBottomScreenRow);
    useColours(c, ColourRole::Text);
}

void parkCursor(Console& c) { gotoXY(c, ParkColumn, IndexListRows); }

void redrawPage(Console& c, const IndexState& index, const ListView& v) {
    for (int r = 1; r <= IndexListRows; ++r) drawIndexRow(c, index, r, v.top + r - 1);
}

// Moves the view for one extended key; true when the page must be drawn again.
bool moveView(ListView& v, int code, int count) {
    switch (code) {
    case CodeDown:
        if (v.sel >= count) return false;
        ++v.sel;
        if (++v.row <= IndexListRows) return false;
        v.row = IndexListRows;
        v.top = v.sel - (IndexListRows - 1);
        return true;
    case CodeUp:
        if (v.sel <= 1) return false;
        --v.sel;
        v.row = std::max(v.row - 1, 1);
        if (v.sel >= v.top) return false;
        v.top = v.sel;
        return true;
    case CodePageDown:
        if (v.sel > count - IndexListRows) return false;
        v.sel = std::min(v.sel + IndexListRows, count - (IndexListRows - 1));
        v.top = v.sel;
        v.row = 1;
        return true;
    case CodePageUp:
        if (v.sel <= 1) return false;
        v.sel = std::max(v.sel - IndexListRows, 1);
        v.top = v.sel;
        v.row = 1;
        return true;
    case CodeEnd:
        if (v.sel >= count) return false;
        v.sel = count;
        v.top = std::max(count - (IndexListRows - 1), 1);
        v.row = std::min(count, IndexListRows);
        return true;
    case CodeHome: v = ListView{}; return true;
    default: return false;
    }
}

// The list loop; the record chosen, or 0 when the user left with Esc.
int pickRecord(Console& c, IndexState& index) {
    const int count = listedCount(index);
    ListView v;
    for (;;) {
        highlightIndexRow(c, index, v.row, v.sel, v.top);
        int key = readKey(c);
        if (key == -1) return 0;  // the console cannot be read any more
        if (key == ExtendedLeadZero || key == ExtendedLeadE0) {
            key = readKey(c);
            if (moveView(v, key, count)) redrawPage(c, index, v);
        }
        if (key == KeyEnter && count > 0) return v.sel;
        if (key == KeyEsc) return 0;
    }
}

}  // namespace

void drawIndexHeader(Console& c, const ConfigState& settings) {
    setWindow(c, 1, 1, ScreenColumns, ScreenRows);
    useColours(c, ColourRole::Heading);
    std::string title = settings.indexName.substr(0, TitleNameChars) + " INDEX";
    char shown[TitleColumns + 1];  // a folder name may hold any byte: shown as glyphs
    std::snprintf(shown, sizeof shown, "%-30.30s", title.c_str());
    gotoXY(c, TitleColumn, TitleRow);
    printLiteral(c, shown);
    gotoXY(c, 1, HeaderScreenRow);
    printText(c, "%s", ColumnHeader);
    useListWindow(c);
    clearWindow(c);
}

// The fields come from the download files: shown glyph for glyph, a control byte in
// them cannot move the cursor off its row.
void drawIndexRow(Console& c, const IndexState& index, int row, int n) {
    if (n < 1 || n > listedCount(index)) return;
    const IndexRecord& r = index.table[static_cast<std::size_t>(n - 1)];
    char shown[RowColumns + 1];
    std::snprintf(shown, sizeof shown, " %-35.35s %-8.8s    %-15.15s   %-10.10s ", r.owner.c_str(),
                  r.moduleSerial.c_str(), r.heaterSerial.c_str(), r.downloadDate.c_str());
    gotoXY(c, 1, row);
    printLiteral(c, shown);
}

void highlightIndexRow(Console& c, IndexState& index, int row, int n, int top) {
    const int before = index.highlightRow;
    if (std::abs(before - row) == 1) {
        useColours(c, ColourRole::Text);
        drawIndexRow(c, index, before, top + before - 1);
    }
    useColours(c, ColourRole::Highlight);
    drawIndexRow(c, index, row, n);
    index.highlightRow = row;
    useColours(c, ColourRole::Text);
    parkCursor(c);
}

std::optional<IndexRecord> browseIndex(Console& c, IndexState& index, const ConfigState& settings) {
    drawIndexHeader(c, settings);
    if (listedCount(index) == 0) {
        gotoXY(c, 1, 1);
        printText(c, " INDEX EMPTY");
        showStatus(c, StatusContinue, StatusInfo);
    } else {
        redrawPage(c, index, ListView{});
        showStatus(c, ListKeyHelp, StatusInfo);
    }
    useListWindow(c);
    parkCursor(c);
    const int chosen = pickRecord(c, index);
    if (chosen == 0) return std::nullopt;
    // A copy: viewing may not change the table, but the record must outlive any change.
    return index.table[static_cast<std::size_t>(chosen - 1)];
}
