// The frame of every screen: the boxed banner at the top and the status line on row 25.
#pragma once
#include <string>

#include "console/console.h"
#include "records/program_name.h"

enum StatusKind : int { StatusInfo = 0, StatusAlert = 1, StatusNotice = 2 };

// Short banner: rows 1-4, work window rows 5-24. Tall banner: rows 1-9, work window
// rows 10-24. Leaves the work window cleared, white on black, cursor at its top left.
void drawBanner(Console& c, bool tall);
// "SIMULATED MODULE" at the right of the banner's title row, so a download from the
// simulated module is never taken for a real one. Leaves window and colours as found.
void markSimulatedModule(Console& c);
// The text on row 25 in the colours of its kind; leaves the window on row 25.
void showStatus(Console& c, const char* text, int kind);

// A message line in the work window: starts on a fresh row, and a text too long for
// one row goes on in the advice column (16) of the rows below, broken at a blank (a
// path without blanks after a "/"), never inside a word. The cursor stays after the
// text: the caller ends the message with "\r\n".
void printMessageLine(Console& c, const std::string& text);

// Status texts used in several places.
inline constexpr const char* StatusDefaultHelp = "[Esc] >Exit    [Enter] ><Default>";
inline constexpr const char* StatusContinue = "[Esc] >Continue";
// The verdict on a download whose data failed a check.
inline constexpr const char* StatusBadData = "DOWNLOAD ERROR  *** BAD DATA ***";
