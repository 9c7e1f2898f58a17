// Placeholder until this operation group is built.
#include "index/index_rebuild.h"

void rebuildIndex(ProgramState&) {}
