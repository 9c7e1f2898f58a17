// PRINTOUT.TXT, open for the whole run: what every printing step reads and does after
// its page.
#pragma once
#include "frame/program_state.h"
#include "records/printout.h"

// The file shown, as the printout reads it.
PrintedFile printedFileOf(const ProgramState& ps);

// After a printout: its bytes go to the file at once (PRINTOUT.TXT stays open for the run).
void finishPrintout(ProgramState& ps);
// When a write of the last printout to PRINTOUT.TXT has failed, or the file could not be
// created at start-up: an alert on the status line, left standing.
void tellPrintoutFailure(ProgramState& ps);
// After Y at a print question: where the printout went ("Printed to PRINTOUT.TXT in
// FOLDER") when `printed`, or the failure; left standing on the status line.
void tellPrintoutResult(ProgramState& ps, bool printed);
