// The main menu question, the exit and abort questions and "View this file now".
#include "frame/prompts.h"

#include <cerrno>

#include "console/key_input.h"
#include "frame/screen_frame.h"
#include "frame/program_state.h"

namespace {

// A one-key answer with echo. An extended key's second code is taken with it, so it can
// neither answer this question as a letter nor the next one; a terminal that can no
// longer be read answers Esc, so no question can repeat forever.
int readAnswer(Console& c) {
    int key = readKeyEcho(c);
    if (key == -1) return KeyEsc;
    if (key == ExtendedLeadZero || key == ExtendedLeadE0) readKey(c);
    return upperKey(key);
}

}  // namespace

int askDownloadOrView(Console& c) {
    printText(c, "\r\n Download a new file or view an existing file [D/V]? <V> ");
    int key = readAnswer(c);
    printText(c, "\r\n");
    return key;
}

bool askViewNow(ProgramState& ps) {
    printText(ps.console, "\r\n View this file now [Y/N]? <Y> ");
    discardTypedKeys(ps.console);
    int key = readAnswer(ps.console);
    if (key == KeyEsc || key == 'N') {
        ps.abortRequested = false;
        printText(ps.console, "\r\n");
        return false;
    }
    return true;
}

bool confirmExit(ProgramState& ps) {
    if (ps.quitRequested) return true;
    printText(ps.console, "\r\n Exit the VANTOLIX program [Y/N]? <N> ");
    int key = readAnswer(ps.console);
    if (key == 'Y' || key == KeyEsc) return true;
    ps.quitRequested = false;
    ps.abortRequested = false;
    printText(ps.console, "\r\n");
    return false;
}

void stopAtUsersEsc(ProgramState& ps) {
    ps.abortRequested = true;
    ps.quitRequested = false;
}

void askAbortAfterEsc(ProgramState& ps) {
    stopAtUsersEsc(ps);
    printText(ps.console, "\r\n");
    confirmAbortDownload(ps);
}

void confirmAbortDownload(ProgramState& ps) {
    printText(ps.console, "\r\n Abort downloading [Y/N]? <N> ");
    int key = readAnswer(ps.console);
    if (key == 'Y' || key == KeyEsc) {
        ps.abortRequested = true;
    } else {
        ps.quitRequested = false;
        ps.abortRequested = false;
    }
    printText(ps.console, "\r\n");
}

void waitForContinue(Console& c) {
    WindowSave at;
    saveWindow(c, at);
    showStatus(c, StatusContinue, StatusInfo);
    restoreWindow(c, at);
    int key = readKey(c);
    if (key == ExtendedLeadZero || key == ExtendedLeadE0) readKey(c);
}

const char* adviceForSaveFailure(int reason) {
    switch (reason) {
    case ENOSPC:
    case EDQUOT: return "Free some space on this disk, or choose another folder";
    case EACCES:
    case EPERM:
    case EROFS: return "Choose another folder, or get the right to write in this one";
    default: return "Choose another folder";
    }
}
