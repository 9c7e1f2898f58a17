// PRINTOUT.TXT, open for the whole run: what every printing step reads and does after
// its page.
#pragma once
#include "records/printout.h"

struct Console;
struct ViewerState;

// The file shown, as the printout reads it.
PrintedFile printedFileOf(const ViewerState& view);

// After a printout: its bytes go to the file at once (PRINTOUT.TXT stays open for the run).
void finishPrintout(TextWriter& printout);
// When a write of the last printout to PRINTOUT.TXT has failed, or the file could not be
// created at start-up: an alert on the status line, left standing.
void tellPrintoutFailure(Console& c, const TextWriter& printout);
// After Y at a print question: where the printout went ("Printed to PRINTOUT.TXT in
// FOLDER") when `printed`, or the failure; left standing on the status line.
void tellPrintoutResult(Console& c, const TextWriter& printout, bool printed);

// How far this run's printouts have come: a step that printed moves it on (-1 while
// PRINTOUT.TXT is not open).
long long printoutMark(const TextWriter& printout);
// After the frame was drawn again (which puts the keys back on the status line): the
// printout's result once more when a printout was made since `mark`, so the question that
// follows the last print question still says where the printout went.
void retellPrintout(Console& c, const TextWriter& printout, long long mark);
