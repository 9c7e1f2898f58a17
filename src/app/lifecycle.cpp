// Start-up, the command-line argument, the main loop and shutdown, in the order the
// program has always run them.
#include "app/lifecycle.h"

#include <cerrno>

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
#include "frame/printout_stream.h"
#include "frame/program_state.h"
#include "frame/prompts.h"
#include "frame/screen_frame.h"
#include "app/view_flow.h"
#include "app/trace_option.h"
#include "console/colour_roles.h"

namespace {

constexpr const char* PrintoutFileName = "PRINTOUT.TXT";
constexpr int ShutdownPauseMs = 1000;

// The whole path, so that a failure can name the folder.
void openPrintout(TextWriter& printout, FileFaults& faults) {
    if (writerIsOpen(printout)) return;
    openStreamWriter(printout, currentFolder() + "/" + PrintoutFileName, &faults);
}

// A folder written on the command line means what it meant where the program started.
std::string fromStartFolder(const std::string& startFolder, const std::string& folder) {
    if (folder.empty() || folder[0] == '/' || startFolder.empty()) return folder;
    return startFolder + "/" + folder;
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
    if (takeStartArgument(ps.view, argument, problem)) {
        ps.view.folder = fromStartFolder(ps.startFolder, ps.view.folder);
        std::string fileName = ps.view.lastFileName.str() + "." + extensionOf(ps.view.fileKind);
        if (fileExistsIgnoringCase(ps.view.folder, fileName)) viewDownloadFile(ps, ViewLastFile);
        else problem = "there is no such file";
        ps.view.folder.clear();
    }
    if (problem.empty()) return;
    ps.view.lastFileName.clear();
    printMessageLine(ps.console, " *** ERROR *** Cannot show " + printable(argument) + ": " + problem);
    printText(ps.console, "\r\n");
}

}  // namespace

void startUp(ProgramState& ps) {
    initConsole(ps.console);
    clearWindow(ps.console);
    ps.files.moduleSerial = ".";
    drawBanner(ps.console, false);
    ps.startFolder = currentFolder();
    loadConfiguration(ps);
    enterFolder(ps.console, ps.settings, ps.startFolder);
    rebuildIndex(ps.console, ps.index, ps.fileFaults);
    importIndex(ps.console, ps.index);
    openPrintout(ps.printoutStream, ps.fileFaults);
    openPort(ps, ps.comPort == 2 ? "COM2" : "COM1");
    rememberPortInUse(ps);
    flushInput(ps.port, ps.console);
    installConsoleControl(ps);
    ps.quitRequested = false;
}

void runMainProgram(ProgramState& ps) {
    drawBanner(ps.console, false);
    tellPortsFileProblem(ps.console, ps.portMemory);
    const long long startMark = printoutMark(ps.printoutStream);
    if (ps.options.hasStartArgument) viewStartFile(ps);
    retellPrintout(ps.console, ps.printoutStream, startMark);
    for (;;) {
        ps.abortRequested = false;
        tellTraceFailure(ps);
        notePortNotOpened(ps);
        tellFilesNotRead(ps.console, ps.index);
        const long long mark = printoutMark(ps.printoutStream);
        int key = askDownloadOrView(ps.console);
        if (key == KeyEsc) {
            ps.quitRequested = true;
        } else if (key == 'D') {
            runDownload(ps);
            noteControlDevice(ps.port);
        } else {
            viewDownloadFile(ps, ViewAskSerial);
        }
        drawBanner(ps.console, false);
        retellPrintout(ps.console, ps.printoutStream, mark);
        if (confirmExit(ps)) break;
    }
}

void shutDown(ProgramState& ps) {
    if (ps.index.changed) {
        showStatus(ps.console, "Updating Index ...", StatusNotice);
        saveIndex(ps.console, ps.index, ps.fileFaults);
        pauseMillis(ps.console, ShutdownPauseMs);
    }
    freeIndex(ps.index);
    const bool backInStartFolder = changeFolder(ps.startFolder);
    const int startFolderErrno = backInStartFolder ? 0 : errno;
    // Settings that could not be read at start are never replaced by this run's.
    if (ps.settings.changed && ps.settings.readErrno == 0) {
        showStatus(ps.console, "Updating Configuration File ...", StatusNotice);
        // The settings belong to the start folder only: when it has gone, they must not
        // land in the download folder, where the next start would never look.
        if (!backInStartFolder) noteSettingsNotSaved(ps.settings, startFolderErrno);
        else saveConfiguration(ps);  // a failure keeps its reason in settings.saveFailed
        pauseMillis(ps.console, ShutdownPauseMs);
    }
    closePort(ps.port);
    if (writerIsOpen(ps.printoutStream)) commitWriter(ps.printoutStream);
    setWindow(ps.console, 1, 1, 80, 25);
    useColours(ps.console, ColourRole::Text);
    clearWindow(ps.console);
    presentConsole(ps.console);
}
