// The index table in memory and the index file VANTOLIX.IND in the download folder.
#pragma once
#include "frame/program_state.h"
#include "records/index_lines.h"

// Loads the index file into the table, sorted.
void importIndex(ProgramState& ps);
void sortIndex(ProgramState& ps);
void addToIndex(ProgramState& ps);
void saveIndex(ProgramState& ps);
// VANTOLIX.IND could not be written (`status` "INDEX FULL" or "INDEX MISSING", `reason`
// the error number): the alert, why, and a key, once for each folder. Printed in the
// caller's window, or in the work window when the caller's is the status line.
void tellIndexNotSaved(ProgramState& ps, const char* status, int reason);
// The index is in place, but the folder could not be synced: told once per folder.
void tellIndexUnconfirmed(ProgramState& ps, int reason);
void freeIndex(ProgramState& ps);
