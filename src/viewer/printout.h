// Printing a viewed download file into PRINTOUT.TXT.
#pragma once
#include <string>

#include "shell/program_state.h"

void askPrintFile(ProgramState& ps);
void printDownloadFile(ProgramState& ps, const std::string& fileName);
// Header lines shared with the savings printout: the program line through the blank
// line after the download date (the column headings are not part of it).
void printHeaderBlock(ProgramState& ps);
