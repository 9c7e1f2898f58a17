// Start-up, the command-line argument, the main loop and shutdown, in the order the
// program has always run them.
#include "app/lifecycle.h"

#include "config/config_file.h"
#include "config/download_folder.h"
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

namespace {

constexpr const char* PrintoutFileName = "PRINTOUT.TXT";
constexpr int ShutdownPauseMs = 1000;
constexpr int StartBaudIndex = 3;

// The whole path, so that a failure can name the folder.
void openPrintout(ProgramState& ps) {
    if (writerIsOpen(ps.printoutStream)) return;
    openStreamWriter(ps.printoutStream, currentFolder() + "/" + PrintoutFileName, &ps.fileFaults);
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
    sortIndex(ps);
    openPrintout(ps);
    ps.baudIndex = StartBaudIndex;
    openPort(ps, ps.comPort == 2 ? "COM2" : "COM1");
    flushInput(ps);
    installConsoleControl(ps);
    ps.quitRequested = false;
}

void runMainProgram(ProgramState& ps) {
    drawBanner(ps.console, false);
    if (ps.options.hasStartArgument) {
        if (takeStartArgument(ps, ps.options.startArgument)) viewDownloadFile(ps, ViewLastFile);
    }
    for (;;) {
        ps.abortRequested = false;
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
    if (ps.configChanged) {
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
