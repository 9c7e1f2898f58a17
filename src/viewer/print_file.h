// Printing a viewed download file into PRINTOUT.TXT.
#pragma once
#include <string>

#include "frame/program_state.h"

void askPrintFile(ProgramState& ps);
void printDownloadFile(ProgramState& ps, const std::string& fileName);
