// What the user saw each time the program waited for a key: a key read presents the
// screen and then blocks, so the screen at that moment is what was on the terminal.
#pragma once
#include <string>
#include <vector>

#include "console/console.h"

struct KeyWaitScreens {
    TerminalBackend inner;
    const Console* console = nullptr;
    std::vector<std::string> screens;  // the 25 rows, one "\n" after each, per key wait

    // Puts itself between the console and its backend (attach after the backend).
    void attach(Console& c);
    // The screen of the first key wait that showed `text`; "" when none did.
    std::string firstShowing(const std::string& text) const;
    bool anyShowing(const std::string& text) const { return !firstShowing(text).empty(); }
};

// The rows of a screen as a key wait saw it, each without its trailing blanks.
std::vector<std::string> screenRows(const std::string& screen);
