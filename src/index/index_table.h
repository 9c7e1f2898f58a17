// The index table in memory and the index file VANTOLIX.IND in the download folder.
#pragma once
#include "frame/program_state.h"
#include "records/index_lines.h"

void importIndex(ProgramState& ps);
void sortIndex(ProgramState& ps);
void addToIndex(ProgramState& ps);
void saveIndex(ProgramState& ps);
void freeIndex(ProgramState& ps);
