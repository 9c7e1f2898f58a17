// Writing a download into its files and entering it in the index.
#pragma once
#include "frame/program_state.h"
#include "records/line_writers.h"

void writeDownloadFiles(ProgramState& ps);
// What the line writers read, taken from the download in the program.
void takeDownloadContents(const ProgramState& ps, DownloadContents& d);
