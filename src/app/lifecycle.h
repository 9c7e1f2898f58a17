// Start-up, the main loop and shutdown.
#pragma once
#include "frame/program_state.h"

void startUp(ProgramState& ps);
// The command-line argument, then the main loop until the exit question says to end.
void runMainProgram(ProgramState& ps);
void shutDown(ProgramState& ps);
