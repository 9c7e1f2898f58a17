// Placeholder until the curses backend lands.
#include "console/curses_terminal.h"

bool startCursesTerminal(CursesTerminal&, Console&, std::string& error) {
    error = "no terminal backend yet";
    return false;
}
void stopCursesTerminal(CursesTerminal&) {}
