// The index table in memory and the index file VANTOLIX.IND in the download folder.
#pragma once
#include "platform/text_file.h"
#include "shell/program_state.h"

constexpr const char* IndexFileName = "VANTOLIX.IND";

// Loads the index file into the table, sorted.
void importIndex(ProgramState& ps);
void sortIndex(ProgramState& ps);
void addToIndex(ProgramState& ps);
void saveIndex(ProgramState& ps);
// One index line; the characters written, or a negative value when the write failed.
int writeIndexLine(TextWriter& stream, const IndexRecord& record);
void freeIndex(ProgramState& ps);
