// VANTOLIX.CFG in the start folder.
#pragma once

struct ProgramState;

constexpr const char* ConfigFileName = "VANTOLIX.CFG";

void loadConfiguration(ProgramState& ps);
// False when the file could not be written (the old file is left as it was); the reason
// is then in configSaveFailed.
bool saveConfiguration(ProgramState& ps);
