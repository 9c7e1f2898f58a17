// Placeholder until this operation group is built.
#include "index/index_list.h"

void browseIndex(ProgramState&) {}
void changeIndexFolder(ProgramState&) {}
