// The print question after viewing, and printing the file shown into PRINTOUT.TXT.
#include "viewer/print_file.h"

#include "console/key_input.h"
#include "frame/printout_stream.h"
#include "frame/screen_frame.h"
#include "platform/folder_ops.h"
#include "records/printout.h"
#include "console/colour_roles.h"
#include "frame/viewer_state.h"

namespace {

constexpr const char* PrintingStatus = "Printing file ...";
constexpr int CannotOpenPauseMs = 2500;

void showCannotOpen(Console& c, const std::string& fileName) {
    std::string text = "Cannot open " + fileName + " for printing";
    showStatus(c, text.c_str(), StatusAlert);
    pauseMillis(c, CannotOpenPauseMs);
}

// A key read for a one-key answer; the second code of an extended key is taken with it,
// so it cannot turn up as the answer to the next question.
int readAnswerKey(Console& c) {
    int key = readKey(c);
    if (key == ExtendedLeadZero || key == ExtendedLeadE0) readKey(c);
    return upperKey(key);
}

}  // namespace

void askPrintFile(Console& c, const ViewerState& view, TextWriter& printout) {
    WindowSave at;
    saveWindow(c, at);
    showStatus(c, StatusDefaultHelp, StatusInfo);
    restoreWindow(c, at);
    printText(c, "\r\n\r\n Print this file [Y/N]? <N> ");
    if (readAnswerKey(c) == 'Y') {
        showStatus(c, PrintingStatus, StatusNotice);
        bool printed = printDownloadFile(c, view, printout, view.folder + view.currentFileName.str());
        if (!printed) showStatus(c, StatusDefaultHelp, StatusInfo);
        tellPrintoutResult(c, printout, printed);
    }
    setWindow(c, 1, 10, 80, 24);
    useColours(c, ColourRole::Text);
    clearWindow(c);
}

bool printDownloadFile(Console& c, const ViewerState& view, TextWriter& printout, const std::string& fileName) {
    if (!writerIsOpen(printout)) return false;
    clearWriterFailure(printout);  // this printout is judged by its own writes
    std::string path = resolveNameIgnoringCase(fileName);
    TextReader file;
    if (isFolder(path) || !openTextReader(file, path)) {
        showCannotOpen(c, fileName);
        return false;
    }
    printFilePages(printout, printedFileOf(view), file);
    closeTextReader(file);
    finishPrintout(printout);
    return true;
}
