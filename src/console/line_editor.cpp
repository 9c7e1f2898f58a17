// editLine (plain prompts) and editPath (edits a folder path in place).
#include "console/line_editor.h"

#include "console/cp437.h"
#include "console/key_input.h"

namespace {

bool isLead(int code) { return code == ExtendedLeadZero || code == ExtendedLeadE0; }

constexpr int FirstPrintableCode = 32;
constexpr int DeleteCode = 127;  // Ctrl+Backspace

// A control character that no editing rule uses (Ctrl+J and the line feed of Ctrl+Enter,
// Tab, Ctrl+Z, Ctrl+C, Ctrl+Backspace ...): stored, it would split or corrupt the
// one-line values the answers become, so the editors refuse it with the bell.
bool refusedControl(int key) { return (key >= 0 && key < FirstPrintableCode) || key == DeleteCode; }

// Moves the cursor by `delta` cells along the text as it wraps over the window's rows,
// so a long path can be edited across rows.
void moveCursorBy(Console& c, int delta) {
    int width = c.windowRight - c.windowLeft + 1;
    int linear = (whereY(c) - 1) * width + (whereX(c) - 1) + delta;
    if (linear < 0) linear = 0;
    gotoXY(c, linear % width + 1, linear / width + 1);
}

// Blanks the old text from the cursor on: the rest of the cursor's row, and the later rows
// the `cells` old characters wrapped onto, so no dropped character stays visible there.
// The cursor stays.
void clearTail(Console& c, int cells) {
    WindowSave at;
    saveWindow(c, at);
    clearToEol(c);
    int width = c.windowRight - c.windowLeft + 1;
    int laterRows = cells > 0 ? (whereX(c) - 1 + cells - 1) / width : 0;
    for (int row = 1; row <= laterRows && c.cursorY < c.windowBottom; ++row) {
        gotoXY(c, 1, whereY(c) + 1);
        clearToEol(c);
    }
    restoreWindow(c, at);
}

void printRest(Console& c, const std::string& text, std::size_t from) {
    if (from < text.size()) printText(c, "%s", text.c_str() + from);
}

// The path being edited: its text, the cursor position in it and the typing mode.
struct PathEdit {
    std::string text;
    int p = 0;
    bool overwriteMode = false;
    int n() const { return static_cast<int>(text.size()); }
};

// Shows the text from `from` on and puts the cursor back where it was.
void reprintFrom(Console& c, const std::string& text, std::size_t from) {
    WindowSave at;
    saveWindow(c, at);
    printRest(c, text, from);
    restoreWindow(c, at);
}

void deleteBeforeCursor(Console& c, PathEdit& e) {
    if (e.p <= 0) return;
    putCharShow(c, KeyBackspace);
    clearTail(c, e.n() - e.p + 1);
    reprintFrom(c, e.text, static_cast<std::size_t>(e.p));
    e.text.erase(static_cast<std::size_t>(e.p - 1), 1);
    --e.p;
}

void deleteAtCursor(Console& c, PathEdit& e) {
    if (e.p >= e.n()) return;
    clearTail(c, e.n() - e.p);
    reprintFrom(c, e.text, static_cast<std::size_t>(e.p + 1));
    e.text.erase(static_cast<std::size_t>(e.p), 1);
}

// Typing with overwrite off drops everything after the cursor; with it on the character
// replaces the one at the cursor.
void typeAtCursor(Console& c, PathEdit& e, int key) {
    if (!e.overwriteMode) {
        clearTail(c, e.n() - e.p);
        putCharShow(c, key);
        e.text.resize(static_cast<std::size_t>(e.p));
        e.text.push_back(static_cast<char>(key));
    } else {
        putCharShow(c, key);
        if (e.p < e.n()) e.text[static_cast<std::size_t>(e.p)] = static_cast<char>(key);
        else e.text.push_back(static_cast<char>(key));
    }
    ++e.p;
}

// The cursor keys, Insert and Delete. Right stops on the last character: the end is
// reached only by End or by typing.
void applyPathKey(Console& c, PathEdit& e, int second) {
    switch (second) {
    case CodeHome:
    case CodePageUp:
        if (e.p > 0) {
            moveCursorBy(c, -e.p);
            e.p = 0;
        }
        break;
    case CodeUp:
    case CodeLeft:
        if (e.p > 0) {
            moveCursorBy(c, -1);
            --e.p;
        }
        break;
    case CodeRight:
    case CodeDown:
        if (e.p + 1 < e.n()) {
            moveCursorBy(c, 1);
            ++e.p;
        }
        break;
    case CodeEnd:
    case CodePageDown:
        moveCursorBy(c, e.n() - e.p);
        e.p = e.n();
        break;
    case CodeInsert: e.overwriteMode = !e.overwriteMode; break;
    case CodeDelete: deleteAtCursor(c, e); break;
    default: break;
    }
}

// A typed character in capitals, the code page's letters included; the lead codes of
// extended keys (0 and 0xE0, which is no small letter) and -1 stay as they are.
int upperTypedKey(int key) {
    if (key < 0 || key > 0xFF) return key;
    return cp437UpperCase(static_cast<std::uint8_t>(key));
}

}  // namespace

int editLine(Console& c, std::string& buffer, int size, int mode) {
    buffer.clear();
    if (size - 1 <= 0) return 0;
    int typed = 0;
    while (typed < size - 1) {
        int key = upperTypedKey(readKey(c));
        if (isLead(key)) {
            int second = upperKey(readKey(c));
            if (mode == EditorEndsOnExtendedKey) {
                buffer.assign(1, static_cast<char>(second));
                return -1;
            }
            continue;
        }
        if (key == KeyBackspace) {
            if (typed >= 1) {
                putCharShow(c, KeyBackspace);
                putCharShow(c, ' ');
                putCharShow(c, KeyBackspace);
                buffer.pop_back();
                --typed;
            }
            continue;
        }
        if (key == KeyEnter || key == -1) return typed;
        if (key == KeyEsc) {
            buffer.assign(1, static_cast<char>(KeyEsc));
            return 1;
        }
        if (refusedControl(key)) {
            ringBell(c);
            continue;
        }
        putCharShow(c, key);
        buffer.push_back(static_cast<char>(key));
        ++typed;
    }
    return typed;
}

int editPath(Console& c, std::string& buffer, int maxLength, int mode) {
    PathEdit edit{buffer, static_cast<int>(buffer.size()), false};
    printText(c, " %s", edit.text.c_str());
    int key = upperTypedKey(readKey(c));
    while (!(edit.p >= maxLength || key == KeyEnter || key == KeyEsc || key == -1)) {
        if (key == KeyBackspace) {
            deleteBeforeCursor(c, edit);
        } else if (refusedControl(key) && !isLead(key)) {
            ringBell(c);
        } else if (!isLead(key)) {
            typeAtCursor(c, edit, key);
        } else {
            int second = upperKey(readKey(c));
            if (mode == EditorEndsOnExtendedKey) applyPathKey(c, edit, second);
        }
        key = upperTypedKey(readKey(c));
    }
    if (key == KeyEsc) {
        buffer.assign(1, static_cast<char>(KeyEsc));
        return 1;
    }
    buffer = edit.text.substr(0, static_cast<std::size_t>(edit.p));
    return edit.p;
}
