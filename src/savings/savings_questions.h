// The savings calculator's questions and the heater model table.
#pragma once
#include "shell/program_state.h"

void offerSavings(ProgramState& ps);
