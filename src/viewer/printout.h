// Printing a viewed download file into PRINTOUT.TXT.
#pragma once
#include <string>

#include "platform/text_file.h"
#include "frame/program_state.h"

void askPrintFile(ProgramState& ps);
void printDownloadFile(ProgramState& ps, const std::string& fileName);
// Header lines shared with the savings printout: the program line through the blank
// line after the download date (the column headings are not part of it).
void printHeaderBlock(ProgramState& ps);
// After a printout: its bytes go to the file at once (PRINTOUT.TXT stays open for the run).
void finishPrintout(ProgramState& ps);
// When a write to PRINTOUT.TXT has failed: an alert on the status line, left standing.
void tellPrintoutFailure(ProgramState& ps);

// The header block, the three heading lines of the layout and a blank line.
void printPageHeader(ProgramState& ps);
// One page: its header and up to 42 units read from `file`. 1 when the page is full,
// 0 when the file ended on it (the rest of the page is then blank lines).
int printPage(ProgramState& ps, TextReader& file);
// One record row; 1 when a blank line was written before it (a switched-off record).
int printRecordLine(ProgramState& ps, const std::string& line);
