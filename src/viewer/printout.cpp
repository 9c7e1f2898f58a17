// Placeholder until this operation group is built.
#include "viewer/printout.h"

void askPrintFile(ProgramState&) {}
void printDownloadFile(ProgramState&, const std::string&) {}
void printHeaderBlock(ProgramState&) {}
