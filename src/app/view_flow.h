// Choosing a download file and taking it through viewing, printing and costing.
#pragma once

struct Console;
struct ProgramState;
struct TextWriter;
struct ViewerState;
struct DownloadFilesState;

constexpr int ViewAskSerial = 0;
constexpr int ViewLastFile = 1;

void viewDownloadFile(ProgramState& ps, int mode);
// The index list, and the entry chosen there through viewing, printing and costing.
void browseIndexAndView(ProgramState& ps);
void askModuleSerial(ProgramState& ps);
void takeLastFile(ViewerState& view);
// The files the download just wrote become the last download file: its name and kind.
void nameLastDownloadFile(ViewerState& view, const DownloadFilesState& files);
// The kind of the file to view, its extension after the name: a history or old error file
// as it is, else the error or start file the user picks. Esc sets abortRequested.
void chooseFileKind(Console& c, ViewerState& view, bool& abortRequested);
int openAndShowFile(Console& c, ViewerState& view, TextWriter& printout);
int offerOtherFile(Console& c, ViewerState& view);
