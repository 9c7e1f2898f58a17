// The summary of the file being viewed on one 80x25 screen: its header facts, the most
// frequent errors, the event or state counts and the two charts, with the question to
// print it. The viewer draws its own screen again afterwards.
#pragma once

struct Console;
struct TextWriter;
struct ViewerState;

// Shows the summary of the lines in view.lineTable and asks "Print this summary [Y/N]?";
// Y appends the summary to PRINTOUT.TXT. Returns when the question is answered.
void showSummaryScreen(Console& c, const ViewerState& view, TextWriter& printout);
