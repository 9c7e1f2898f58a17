// One download from the COM port prompt to "View this file now".
#pragma once
#include "frame/program_state.h"

void runDownload(ProgramState& ps);
