// Writing a download into its files and entering it in the index.
#pragma once
#include "frame/program_state.h"
#include "records/line_writers.h"

void writeDownloadFiles(ProgramState& ps);
