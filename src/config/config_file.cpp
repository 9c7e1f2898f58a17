// Placeholder until this operation group is built.
#include "config/config_file.h"

void loadConfiguration(ProgramState&) {}
bool saveConfiguration(ProgramState&) { return false; }
