// Printing a viewed download file into PRINTOUT.TXT.
#pragma once
#include <string>

#include "frame/program_state.h"

void askPrintFile(ProgramState& ps);
// Prints the file into PRINTOUT.TXT; false when nothing was printed (no printout file,
// or the file cannot be opened: told on the status line).
bool printDownloadFile(ProgramState& ps, const std::string& fileName);
