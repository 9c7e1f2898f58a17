// Choosing a download file and taking it through viewing, printing and costing.
#pragma once

struct ProgramState;

constexpr int ViewAskSerial = 0;
constexpr int ViewLastFile = 1;

void viewDownloadFile(ProgramState& ps, int mode);
// The index list, and the entry chosen there through viewing, printing and costing.
void browseIndexAndView(ProgramState& ps);
void askModuleSerial(ProgramState& ps);
void takeLastFile(ProgramState& ps);
void chooseFileKind(ProgramState& ps);
int openAndShowFile(ProgramState& ps);
int offerOtherFile(ProgramState& ps);
