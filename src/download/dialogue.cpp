// Placeholder until this operation group is built.
#include "download/dialogue.h"

void promptDownloadDate(ProgramState&) {}
void promptOwnerName(ProgramState&) {}
void promptHeaterSerial(ProgramState&) {}
void promptModuleSerial(ProgramState&) {}
