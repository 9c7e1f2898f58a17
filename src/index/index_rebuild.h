// Rebuilding VANTOLIX.IND from the download files of the current folder.
#pragma once
#include "shell/program_state.h"

void rebuildIndex(ProgramState& ps);
