// VANTOLIX.CFG in the start folder.
#pragma once

struct ProgramState;
struct ConfigState;

constexpr const char* ConfigFileName = "VANTOLIX.CFG";

void loadConfiguration(ProgramState& ps);
// False when the file could not be written (the old file is left as it was); the reason
// is then in configSaveFailed.
bool saveConfiguration(ProgramState& ps);
// The settings could not be saved at all (`reason` the system's error number, ENOENT when
// none was given): the end of the run tells it on standard error.
void noteSettingsNotSaved(ConfigState& settings, int reason);
