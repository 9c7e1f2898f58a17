// The main menu question, the exit and abort questions and "View this file now".
#include "shell/prompts.h"

#include "console/key_input.h"
#include "viewer/file_selection.h"

// Asks one-key questions: a function prints its text, reads a key with echo, folds it to upper
// case and compares it with the answers that matter, so another key acts as the default in angle
// brackets. askDownloadOrView leaves that choice to its caller; the others act on ps or return the
// decision.
int askDownloadOrView(ProgramState& ps) {
    printText(ps.console, "\r\n Download a new file or view an existing file [D/V]? <V> ");
    int key = upperKey(readKeyEcho(ps.console));
    printText(ps.console, "\r\n");
    return key;
}

void askViewNow(ProgramState& ps) {
    printText(ps.console, "\r\n View this file now [Y/N]? <Y> ");
    int key = upperKey(readKeyEcho(ps.console));
    if (key == KeyEsc || key == 'N') {
        ps.abortRequested = false;
        printText(ps.console, "\r\n");
        return;
    }
    viewDownloadFile(ps, ViewLastFile);
}

bool confirmExit(ProgramState& ps) {
    // Esc at the main menu has set this already, so the user is not asked twice.
    if (ps.quitRequested) return true;
    printText(ps.console, "\r\n Exit the VANTOLIX program [Y/N]? <N> ");
    int key = upperKey(readKeyEcho(ps.console));
    if (key == 'Y' || key == KeyEsc) return true;
    ps.quitRequested = false;
    ps.abortRequested = false;
    printText(ps.console, "\r\n");
    return false;
}

void confirmAbortDownload(ProgramState& ps) {
    printText(ps.console, "\r\n Abort downloading [Y/N]? <N> ");
    int key = upperKey(readKeyEcho(ps.console));
    if (key == 'Y' || key == KeyEsc) {
        ps.abortRequested = true;
    } else {
        ps.quitRequested = false;
        ps.abortRequested = false;
    }
    printText(ps.console, "\r\n");
}
