// Placeholder until this operation group is built.
#include "viewer/file_selection.h"

void viewDownloadFile(ProgramState&, int) {}
void askModuleSerial(ProgramState&) {}
void takeLastFile(ProgramState&) {}
void chooseFileKind(ProgramState&) {}
int openAndShowFile(ProgramState&) { return 0; }
int offerOtherFile(ProgramState&) { return 0; }
