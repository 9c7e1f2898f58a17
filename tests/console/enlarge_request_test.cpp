// The request to enlarge a terminal that is too small, at any size: no row wider than the
// terminal, the first row names 80x25, what Esc does stays in view, and at a width that
// holds its longest word nothing is cut.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/enlarge_request.h"

namespace {

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : " ") + line;
    return text;
}

TEST(EnlargeRequest, FitsEverySizeAndKeepsTheSizeAndEscInView) {
    const struct {
        int columns, rows;
        bool whole;  // every word of every sentence is there
    } sizes[] = {
        {80, 24, true},  {79, 25, true}, {40, 20, true}, {20, 24, true}, {20, 12, true},
        {20, 10, false}, {17, 24, true}, {20, 4, false}, {10, 8, false}, {5, 3, false},
    };
    for (const char* esc : {static_cast<const char*>(nullptr), EscStopsTheDownload, EscLeavesTheView}) {
        const std::string escText = esc ? esc : EscEndsTheProgram;
        for (const auto& s : sizes) {
            SCOPED_TRACE(std::to_string(s.columns) + "x" + std::to_string(s.rows) + " " + escText);
            const std::vector<std::string> lines = enlargeRequestLines(s.columns, s.rows, esc);
            ASSERT_FALSE(lines.empty());
            EXPECT_LE(lines.size(), static_cast<std::size_t>(s.rows));
            for (const std::string& line : lines) EXPECT_LE(line.size(), static_cast<std::size_t>(s.columns)) << line;
            EXPECT_NE(lines[0].find("80x25"), std::string::npos) << lines[0];
            const std::string text = joined(lines);
            const std::string now = "(now " + std::to_string(s.columns) + "x" + std::to_string(s.rows) + "):";
            if (s.whole) {
                EXPECT_NE(text.find(now), std::string::npos) << text;
                EXPECT_NE(text.find(escText), std::string::npos) << text;
                EXPECT_NE(text.find("  resize -s 25 80  and start it again."), std::string::npos) << text;
            }
            if (s.rows >= 8 && s.columns >= 10) {
                // The advice gives way first: what Esc does ends the request.
                EXPECT_EQ(text.substr(text.size() - 3), escText.substr(escText.size() - 3)) << text;
            }
        }
    }
}

TEST(EnlargeRequest, AWideTerminalReadsAsOneSentenceARow) {
    EXPECT_EQ(
        enlargeRequestLines(80, 24, nullptr),
        (std::vector<std::string>{"Please enlarge the terminal to at least 80x25 (now 80x24):",
                                  "resize the window, or in xterm end the program, type  resize -s 25 80  and start",
                                  "it again.", "Esc ends the program."}));
    EXPECT_EQ(enlargeRequestLines(20, 10, EscStopsTheDownload)[0], "80x25 needed (now");
}

}  // namespace
