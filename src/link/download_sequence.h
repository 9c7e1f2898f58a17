// One download's exchange with the control module, from the first poll to the result.
#pragma once
#include "frame/program_state.h"

void downloadSequence(ProgramState& ps);
void showDownloadResult(ProgramState& ps);
