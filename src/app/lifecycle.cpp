// Start-up, the command-line argument, the main loop and shutdown, in the order the
// program has always run them.
#include "app/lifecycle.h"

#include "config/config_file.h"
#include "config/download_folder.h"
#include "config/remembered_ports.h"
#include "console/key_input.h"
#include "index/index_rebuild.h"
#include "index/index_table.h"
#include "frame/serial_port.h"
#include "platform/folder_ops.h"
#include "app/command_line.h"
#include "frame/console_control.h"
#include "app/download_flow.h"
#include "frame/prompts.h"
#include "frame/screen_frame.h"
#include "app/view_flow.h"
#include "app/trace_option.h"

namespace {

constexpr const char* PrintoutFileName = "PRINTOUT.TXT";
constexpr int ShutdownPauseMs = 1000;
constexpr int StartBaudIndex = 3;

// The whole path, so that a failure can name the folder.
void openPrintout(ProgramState& ps) {
    if (writerIsOpen(ps.printoutStream)) return;
    openStreamWriter(ps.printoutStream, currentFolder() + "/" + PrintoutFileName, &ps.fileFaults);
}

// A folder written on the command line means what it meant where the program started.
std::string fromStartFolder(const ProgramState& ps, const std::string& folder) {
    if (folder.empty() || folder[0] == '/' || ps.startFolder.empty()) return folder;
    return ps.startFolder + "/" + folder;
}

const char* extensionOf(char kindLetter) {
    switch (kindLetter) {
    case 'E': return ".ERR";
    case 'S': return ".STR";
    case 'O': return ".OLD";
    default: return ".HIS";
    }
}

// The argument as it can be printed: a control character would move the cursor.
std::string printable(const std::string& text) {
    std::string shown = text;
    for (char& ch : shown)
        if (static_cast<unsigned char>(ch) < ' ') ch = '?';
    return shown;
}

// The download file named on the command line is shown from its folder; one that cannot
// be shown is told, and the message stays above the main prompt that follows.
void viewStartFile(ProgramState& ps) {
    const std::string& argument = ps.options.startArgument;
    std::string problem;
    if (takeStartArgument(ps, argument, problem)) {
        ps.viewFolder = fromStartFolder(ps, ps.viewFolder);
        std::string fileName = ps.lastFileName.str() + extensionOf(ps.fileKindLetter);
        if (fileExistsIgnoringCase(ps.viewFolder, fileName)) viewDownloadFile(ps, ViewLastFile);
        else problem = "there is no such file";
        ps.viewFolder.clear();
    }
    if (problem.empty()) return;
    ps.lastFileName.clear();
    printText(ps.console, "\r\n *** ERROR *** Cannot show %s: %s\r\n", printable(argument).c_str(), problem.c_str());
}

}  // namespace

void startUp(ProgramState& ps) {
    initConsole(ps.console);
    clearWindow(ps.console);
    ps.moduleKind = 2;
    ps.resendCountdown = 0;
    ps.moduleSerial = ".";
    drawBanner(ps.console, false);
    ps.startFolder = currentFolder();
    ps.configChanged = false;
    loadConfiguration(ps);
    enterFolder(ps);
    rebuildIndex(ps);
    importIndex(ps);
    openPrintout(ps);
    ps.baudIndex = StartBaudIndex;
    openPort(ps, ps.comPort == 2 ? "COM2" : "COM1");
    rememberPortInUse(ps);
    flushInput(ps);
    installConsoleControl(ps);
    ps.quitRequested = false;
}

void runMainProgram(ProgramState& ps) {
    drawBanner(ps.console, false);
    tellPortsFileProblem(ps);
    if (ps.options.hasStartArgument) viewStartFile(ps);
    for (;;) {
        ps.abortRequested = false;
        tellTraceFailure(ps);
        notePortNotOpened(ps);
        tellFilesNotRead(ps);
        int key = askDownloadOrView(ps);
        if (key == KeyEsc) {
            ps.quitRequested = true;
        } else if (key == 'D') {
            runDownload(ps);
            noteControlDevice(ps);
        } else {
            viewDownloadFile(ps, ViewAskSerial);
        }
        drawBanner(ps.console, false);
        if (confirmExit(ps)) break;
    }
}

void shutDown(ProgramState& ps) {
    if (ps.indexChanged) {
        showStatus(ps.console, "Updating Index ...", StatusNotice);
        saveIndex(ps);
        pauseMillis(ps.console, ShutdownPauseMs);
    }
    freeIndex(ps);
    bool backInStartFolder = changeFolder(ps.startFolder);
    // Settings that could not be read at start are never replaced by this run's.
    if (ps.configChanged && ps.configReadErrno == 0) {
        showStatus(ps.console, "Updating Configuration File ...", StatusNotice);
        // The settings belong to the start folder only: when it has gone, they must not
        // land in the download folder, where the next start would never look.
        ps.configSaveFailed = !backInStartFolder || !saveConfiguration(ps);
        pauseMillis(ps.console, ShutdownPauseMs);
    }
    closePort(ps);
    if (writerIsOpen(ps.printoutStream)) commitWriter(ps.printoutStream);
    setWindow(ps.console, 1, 1, 80, 25);
    setTextColor(ps.console, White);
    setBackground(ps.console, Black);
    clearWindow(ps.console);
    presentConsole(ps.console);
}
