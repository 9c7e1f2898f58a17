// The file shown as the printout reads it, flushing PRINTOUT.TXT after each printout,
// and telling a failed write on the status line.
#include "frame/printout_stream.h"

#include "frame/screen_frame.h"

PrintedFile printedFileOf(const ProgramState& ps) {
    return PrintedFile{ps.fileHeader, ps.fileKindLetter, ps.detailedView, ps.lineTable.lineCount};
}

void finishPrintout(ProgramState& ps) {
    if (writerIsOpen(ps.printoutStream)) flushWriter(ps.printoutStream);
}

void tellPrintoutFailure(ProgramState& ps) {
    if (!writerIsOpen(ps.printoutStream) || !ps.printoutStream.failed) return;
    WindowSave at;
    saveWindow(ps.console, at);
    showStatus(ps.console, "PRINTOUT.TXT could not be written: is the disk full?", StatusAlert);
    restoreWindow(ps.console, at);
}
