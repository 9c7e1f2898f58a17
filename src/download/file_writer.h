// Writing a download into its files and entering it in the index.
#pragma once
#include "shell/program_state.h"

void writeDownloadFiles(ProgramState& ps);
