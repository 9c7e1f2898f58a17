// Rebuilding VANTOLIX.IND from the download files of the current folder.
#pragma once
#include "frame/program_state.h"

void rebuildIndex(ProgramState& ps);
