// The request shown instead of the screen while the terminal is smaller than 80x25.
#pragma once
#include <string>
#include <vector>

struct Console;

// What Esc does where the user is, for the request (Console::escAction): the texts the
// program's flows set.
inline constexpr const char* EscEndsTheProgram = "Esc ends the program.";
// The first Esc asks whether to stop (a question the small terminal cannot show), the
// second answers it.
inline constexpr const char* EscStopsTheDownload = "Esc twice stops the download; the program goes on.";
inline constexpr const char* EscLeavesTheView = "Esc leaves the view; the program goes on.";

// The request for a terminal of `columns` x `rows`, wrapped at spaces to the columns there
// are (a word longer than a row is cut): the size asked for first, what Esc does
// (`escAction`, null for EscEndsTheProgram), then how to make room. At most `rows` lines.
std::vector<std::string> enlargeRequestLines(int columns, int rows, const char* escAction);

// Sets what Esc does where the user is now (one of the texts above, null for the main
// menu's); returns the text before, for the caller to set back when it is done.
const char* setEscAction(Console& c, const char* action);
