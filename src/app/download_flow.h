// One download from the COM port prompt to "View this file now".
#pragma once

struct ProgramState;

void runDownload(ProgramState& ps);
