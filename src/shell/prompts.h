// The yes/no questions shared by many steps, and the main menu's questions.
#pragma once
#include "shell/program_state.h"

int askDownloadOrView(ProgramState& ps);
void askViewNow(ProgramState& ps);
bool confirmExit(ProgramState& ps);
// "Abort downloading [Y/N]? <N> ": Y or Esc sets abortRequested, any other key clears it
// (and quitRequested).
void confirmAbortDownload(ProgramState& ps);
