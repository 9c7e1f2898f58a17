// Printing a viewed download file into PRINTOUT.TXT.
#pragma once
#include <string>

struct Console;
struct TextWriter;
struct ViewerState;


void askPrintFile(Console& c, const ViewerState& view, TextWriter& printout);
// Prints the file into PRINTOUT.TXT; false when nothing was printed (no printout file,
// or the file cannot be opened: told on the status line).
bool printDownloadFile(Console& c, const ViewerState& view, TextWriter& printout, const std::string& fileName);
