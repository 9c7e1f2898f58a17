// What each colour on the screen stands for. Screens name a role, never a colour: the
// table in colour_roles.cpp gives each role its PC colours once, and the terminal backend
// shows every attribute in the terminal's colour mode (16 colours as they are; 8 colours
// with the bright ones bold; monochrome and NO_COLOR with any background but black in
// reverse video, so the banner, the status line and a highlight stay apart from text).
#pragma once
#include <cstdint>

#include "console/console.h"

enum class ColourRole {
    Text,          // the work window: white on black
    Banner,        // the banner box
    BannerMark,    // a mark inside the banner box (the simulated module)
    Heading,       // headings over a list or a result: the index, the viewer, the savings box
    Result,        // the figures a result box stands for (the savings)
    StatusInfo,    // the status line: help and what is going on
    StatusNotice,  // the status line: a verdict the user should read
    StatusAlert,   // the status line with its bell: the text keeps the colour it had
    ProgressMark,  // the marks of a transfer in progress
    Highlight,     // the selected row of a list
    RowDownload,   // viewer rows by switch class: a download; the rest keep the text colour
    RowSwitchedOn,
    RowSwitchedOff,
    RowOther,
    ChartScale,      // a chart's scale and axis
    ChartPoint,      // a chart's points
    ChartErrorMark,  // the marks of errors on a chart's axis
    Box,             // a message box over the screen
    BoxCaption,      // its caption and its key
};

// The text and background colours of `role` from here on (a role that keeps one of them
// leaves it as it is).
void useColours(Console& c, ColourRole role);
// The attribute byte of a role that sets both colours (message boxes write cells directly).
std::uint8_t roleAttribute(ColourRole role);
