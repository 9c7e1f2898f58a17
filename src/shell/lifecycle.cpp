// Start-up, the command-line argument, the main loop and shutdown, in the order the
// program has always run them.
#include "shell/lifecycle.h"

#include <cctype>
#include <cstring>

#include "config/config_file.h"
#include "config/download_folder.h"
#include "console/key_input.h"
#include "index/index_rebuild.h"
#include "index/index_table.h"
#include "link/serial_port.h"
#include "platform/folder_ops.h"
#include "shell/console_control.h"
#include "shell/download_flow.h"
#include "shell/prompts.h"
#include "shell/screen_frame.h"
#include "viewer/file_selection.h"

namespace {

// Takes the program from an empty console to a cleared screen at the end, with its state kept in
// ps. startUp has to come first: it loads the configuration, builds the index and opens the
// printout and the port. runMainProgram then repeats menu, action and exit question until the exit
// is confirmed. shutDown writes back the index and the configuration if their changed flags are
// set, then closes the port and commits the printout.
constexpr const char* PrintoutFileName = "PRINTOUT.TXT";
constexpr int ShutdownPauseMs = 1000;
constexpr int StartBaudIndex = 3;

bool equalsIgnoringCase(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// A download file named on the command line: base name and one of the viewable
// extensions. Sets lastFileName and fileKindLetter; false (lastFileName empty) otherwise.
bool takeStartArgument(ProgramState& ps, const std::string& argument) {
    static constexpr const char* viewable[] = {"ERR", "STR", "HIS", "OLD"};
    ps.lastFileName.clear();
    auto dot = argument.find('.');
    // The whole argument, extension included, is measured against the name's capacity. The first
    // dot counts, so A.B.ERR has the extension B.ERR and is refused.
    if (dot == std::string::npos || argument.size() > ps.lastFileName.capacity()) return false;
    std::string extension = argument.substr(dot + 1);
    for (const char* kind : viewable) {
        if (equalsIgnoringCase(extension, kind)) {
            ps.lastFileName = argument.substr(0, dot);
            // The letter comes from the table, so ab12.his gives the name ab12 and the letter H
            // whatever the case typed.
            ps.fileKindLetter = kind[0];
            return true;
        }
    }
    return false;
}

void openPrintout(ProgramState& ps) {
    if (writerIsOpen(ps.printoutStream)) return;
    openStreamWriter(ps.printoutStream, PrintoutFileName);
}

}  // namespace

void startUp(ProgramState& ps) {
    initConsole(ps.console);
    clearWindow(ps.console);
    ps.moduleKind = 2;
    ps.resendCountdown = 0;
    ps.moduleSerial = ".";
    drawBanner(ps.console, false);
    // Recorded before enterFolder, because shutDown returns to this folder before it saves the
    // configuration.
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
        // An abort belongs to one round; left set, it would make the next download skip steps.
        ps.abortRequested = false;
        int key = askDownloadOrView(ps);
        if (key == KeyEsc) {
            // Makes confirmExit return true without asking.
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
        // The index has to be saved before freeIndex, and this is done before the change back to
        // the start folder.
        saveIndex(ps);
        pauseMillis(ps.console, ShutdownPauseMs);
    }
    freeIndex(ps);
    changeFolder(ps.startFolder);
    if (ps.configChanged) {
        showStatus(ps.console, "Updating Configuration File ...", StatusNotice);
        ps.configSaveFailed = !saveConfiguration(ps);
        pauseMillis(ps.console, ShutdownPauseMs);
    }
    closePort(ps);
    if (writerIsOpen(ps.printoutStream)) commitWriter(ps.printoutStream);
    // The window is widened to the full screen first, so that the clear leaves nothing of the last
    // screen behind.
    setWindow(ps.console, 1, 1, 80, 25);
    setTextColor(ps.console, White);
    setBackground(ps.console, Black);
    clearWindow(ps.console);
    presentConsole(ps.console);
}
