// Placeholder until this operation group is built.
#include "link/download_sequence.h"

void downloadSequence(ProgramState&) {}
void showDownloadResult(ProgramState&) {}
