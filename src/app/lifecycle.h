// Start-up, the main loop and shutdown.
#pragma once

struct ProgramState;

void startUp(ProgramState& ps);
// The command-line argument, then the main loop until the exit question says to end.
void runMainProgram(ProgramState& ps);
void shutDown(ProgramState& ps);
