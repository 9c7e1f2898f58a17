// Placeholder interface until the curses backend lands.
#pragma once
#include <string>

#include "console/console.h"

struct CursesTerminal {
    int unused = 0;
};

bool startCursesTerminal(CursesTerminal& t, Console& c, std::string& error);
void stopCursesTerminal(CursesTerminal& t);
