// editLine (plain prompts) and editPath (edits a folder path in place).
#include "console/line_editor.h"

#include "console/key_input.h"

namespace {

bool isLead(int code) { return code == ExtendedLeadZero || code == ExtendedLeadE0; }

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

}  // namespace

int editLine(Console& c, std::string& buffer, int size, int mode) {
    buffer.clear();
    if (size - 1 <= 0) return 0;
    int typed = 0;
    while (typed < size - 1) {
        int key = upperKey(readKey(c));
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
        putCharShow(c, key);
        buffer.push_back(static_cast<char>(key));
        ++typed;
    }
    return typed;
}

int editPath(Console& c, std::string& buffer, int maxLength, int mode) {
    std::string text = buffer;
    printText(c, " %s", text.c_str());
    int p = static_cast<int>(text.size());
    bool overwriteMode = false;
    int key = upperKey(readKey(c));
    while (!(p >= maxLength || key == KeyEnter || key == KeyEsc || key == -1)) {
        int n = static_cast<int>(text.size());
        if (key == KeyBackspace) {
            if (p > 0) {
                putCharShow(c, KeyBackspace);
                clearTail(c, n - p + 1);
                WindowSave at;
                saveWindow(c, at);
                printRest(c, text, static_cast<std::size_t>(p));
                restoreWindow(c, at);
                text.erase(static_cast<std::size_t>(p - 1), 1);
                --p;
            }
        } else if (!isLead(key)) {
            if (!overwriteMode) {
                clearTail(c, n - p);
                putCharShow(c, key);
                text.resize(static_cast<std::size_t>(p));
                text.push_back(static_cast<char>(key));
            } else {
                putCharShow(c, key);
                if (p < n) text[static_cast<std::size_t>(p)] = static_cast<char>(key);
                else text.push_back(static_cast<char>(key));
            }
            ++p;
        } else {
            int second = upperKey(readKey(c));
            if (mode == EditorEndsOnExtendedKey) {
                switch (second) {
                case CodeHome: case CodePageUp:
                    if (p > 0) { moveCursorBy(c, -p); p = 0; }
                    break;
                case CodeUp: case CodeLeft:
                    if (p > 0) { moveCursorBy(c, -1); --p; }
                    break;
                case CodeRight: case CodeDown:
                    if (p + 1 < n) { moveCursorBy(c, 1); ++p; }
                    break;
                case CodeEnd: case CodePageDown:
                    moveCursorBy(c, n - p);
                    p = n;
                    break;
                case CodeInsert:
                    overwriteMode = !overwriteMode;
                    break;
                case CodeDelete:
                    if (p < n) {
                        clearTail(c, n - p);
                        WindowSave at;
                        saveWindow(c, at);
                        printRest(c, text, static_cast<std::size_t>(p + 1));
                        text.erase(static_cast<std::size_t>(p), 1);
                        restoreWindow(c, at);
                    }
                    break;
                default:
                    break;
                }
            }
        }
        key = upperKey(readKey(c));
    }
    if (key == KeyEsc) {
        buffer.assign(1, static_cast<char>(KeyEsc));
        return 1;
    }
    buffer = text.substr(0, static_cast<std::size_t>(p));
    return p;
}
