// Wrapping the request to enlarge the terminal to the room there is.
#include "console/enlarge_request.h"

#include <algorithm>
#include <cstdio>

#include "console/console.h"

namespace {

// A paragraph's words; a command to type stays one word, so it is never broken.
using Words = std::vector<std::string>;

Words wordsOf(const std::string& text) {
    Words words;
    std::string word;
    for (char ch : text) {
        if (ch != ' ') {
            word.push_back(ch);
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// Appends the paragraph's lines: as many words to a line as fit, a word wider than the
// line cut to it.
void wrapInto(std::vector<std::string>& lines, const Words& words, std::size_t width) {
    std::string line;
    for (const std::string& word : words) {
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        if (!line.empty()) line.push_back(' ');
        line += word;
        if (line.size() > width) line.resize(width);
    }
    if (!line.empty()) lines.push_back(line);
}

std::string sizeText(int columns, int rows) {
    char text[64];
    std::snprintf(text, sizeof text, "%dx%d", columns, rows);
    return text;
}

// The first sentence: whole where it fits on one row, else with the size asked for first,
// so the first row names it.
Words sizeSentence(int columns, int rows, std::size_t width) {
    const std::string wanted = sizeText(ScreenColumns, ScreenRows);
    const std::string now = "(now " + sizeText(columns, rows) + "):";
    const std::string whole = "Please enlarge the terminal to at least " + wanted + " " + now;
    if (whole.size() <= width) return wordsOf(whole);
    return wordsOf(wanted + " needed " + now);
}

Words howToWords() {
    Words words = wordsOf("resize the window, or in xterm end the program, type");
    words.push_back(" resize -s " + std::to_string(ScreenRows) + " " + std::to_string(ScreenColumns) + " ");
    for (const std::string& w : wordsOf("and start it again.")) words.push_back(w);
    return words;
}

}  // namespace

std::vector<std::string> enlargeRequestLines(int columns, int rows, const char* escAction) {
    std::vector<std::string> lines;
    if (columns <= 0 || rows <= 0) return lines;
    const auto width = static_cast<std::size_t>(columns);
    std::vector<std::string> howTo, esc;
    wrapInto(lines, sizeSentence(columns, rows, width), width);
    wrapInto(howTo, howToWords(), width);
    wrapInto(esc, wordsOf(escAction != nullptr ? escAction : EscEndsTheProgram), width);
    // Short of rows, the advice gives way first (whole), then the end of the first sentence: its
    // first row and what Esc does stay.
    const std::size_t room = static_cast<std::size_t>(rows);
    if (lines.size() + esc.size() > room)
        lines.resize(std::max<std::size_t>(1, room > esc.size() ? room - esc.size() : 1));
    const std::size_t needed = lines.size() + esc.size();
    if (needed + howTo.size() > room) howTo.clear();  // half the advice would mislead
    lines.insert(lines.end(), howTo.begin(), howTo.end());
    lines.insert(lines.end(), esc.begin(), esc.end());
    if (lines.size() > room) lines.resize(room);
    return lines;
}

const char* setEscAction(Console& c, const char* action) {
    const char* before = c.escAction;
    c.escAction = action;
    c.dirty = true;  // a request on the screen is drawn again with it
    return before;
}
