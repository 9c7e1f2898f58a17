// The index list screen and the change of index folder (ALT-C).
#pragma once
#include "shell/program_state.h"

void browseIndex(ProgramState& ps);
void changeIndexFolder(ProgramState& ps);
