// The vantolix program: options, the real terminal, and the whole run.
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "config/remembered_ports.h"
#include "console/curses_terminal.h"
#include "frame/serial_device.h"
#include "app/batch.h"
#include "app/command_line.h"
#include "app/fleet_batch.h"
#include "app/lifecycle.h"
#include "frame/program_state.h"
#include "app/trace_option.h"

namespace {

constexpr int ExitNormalEnd = 0;  // so that `vantolix && next` goes on after a normal end
// Start, write and terminal failures share the value 1, so a calling script can tell them apart
// only by the message on stderr.
constexpr int ExitStartFailed = 1;
constexpr int ExitWriteFailed = 1;
constexpr int ExitTerminalLost = 1;  // the run ended because nothing could be shown any more
constexpr int ExitUsage = 2;

// Where the serial devices are looked for: the system's folders, or a test's own.
DeviceFolders deviceFolders() { return deviceFoldersFrom(std::getenv("VANTOLIX_DEV_DIRS")); }

// --help, --version and --list-ports: a text that did not reach its reader (a full
// disk, a closed pipe) is told, as the GNU programs do.
int writeInformation(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    // stdout is buffered, so a full disk often shows only when the buffer is flushed; ferror also
    // catches a failure from the earlier fputs that the flush itself does not report.
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    std::fprintf(stderr, "vantolix: cannot write to standard output: %s\n", std::strerror(errno));
    return ExitWriteFailed;
}

int listPorts() {
    std::vector<std::string> devices = listSerialDevices(deviceFolders());
    // Finding no device is not a failure: the hint goes to stdout and the exit code is 0 once it
    // is written.
    if (devices.empty())
        return writeInformation(
            "No serial devices found. Plug in the adapter, or use --simulate to try the program.\n");
    std::string text;
    for (const std::string& device : devices) text += device + "\n";
    return writeInformation(text);
}

// getenv gives null for a variable that is not set, which is not the same as one set to an empty
// text.
PortEnvironment portEnvironment() {
    PortEnvironment env;
    env.xdgConfigHome = std::getenv("XDG_CONFIG_HOME");
    env.home = std::getenv("HOME");
    env.com1 = std::getenv("VANTOLIX_COM1");
    env.com2 = std::getenv("VANTOLIX_COM2");
    return env;
}

// The screen could no longer be written: the program answered what it would have asked
// with Esc, so nothing was replaced on a key nobody saw.
void tellTerminalLost(int error) {
    std::fprintf(stderr,
                 "vantolix: the screen could not be written to the terminal (%s): the questions still open were "
                 "answered with Esc and the program ended; no download file was replaced on an unseen answer, and "
                 "the index and settings were handled as at a normal end.\n",
                 std::strerror(error));
}

}  // namespace

int main(int argc, char** argv) {
    // Only the character type follows the user's locale, so printed numbers keep their decimal
    // point. It has to be set before curses starts, which takes the character encoding from it.
    std::setlocale(LC_CTYPE, "");
    std::vector<std::string> arguments(argv + 1, argv + argc);
    CommandLine commandLine = parseCommandLine(arguments);
    // Every action but Run returns from inside this switch, before any program state exists or the
    // terminal is taken over, so these work in pipes and scripts.
    switch (commandLine.action) {
    case CommandAction::ShowHelp: return writeInformation(usageText());
    case CommandAction::ShowVersion: return writeInformation(versionText());
    case CommandAction::ListPorts: return listPorts();
    case CommandAction::UsageError:
        std::fprintf(stderr, "vantolix: %s (vantolix --help lists the options)\n", commandLine.error.c_str());
        return ExitUsage;
    case CommandAction::Print:
    case CommandAction::Index:
    case CommandAction::Export:
    case CommandAction::Summary:
    case CommandAction::Report: return runBatch(commandLine, stdout, stderr);
    case CommandAction::Import:
    case CommandAction::Fleet: return runFleetCommand(commandLine, stdout, stderr);
    case CommandAction::Run: break;
    }

    auto ps = std::make_unique<ProgramState>();
    // The folders go into commandLine.options before the copy into ps below; a change made to
    // commandLine after that copy would not reach the run.
    commandLine.options.deviceFolders = deviceFolders();
    settlePortPaths(commandLine.options, commandLine.com1Given, commandLine.com2Given, portEnvironment(),
                    ps->portMemory);
    ps->clock = makeRealClock();
    // The console keeps a pointer into the same ProgramState, so that object must stay where it is
    // until the run ends.
    ps->console.clock = &ps->clock;
    ps->options = commandLine.options;
    // Set after the options are copied, or the copy would overwrite it. startTrace writes this
    // text into the trace header.
    ps->options.arguments = traceArgumentsText(arguments);
    if (ps->options.simulate) {
        ps->simulatedModule = std::make_unique<SimModule>();
        simInit(*ps->simulatedModule, ps->options.simOptions);
    }

    CursesTerminal terminal;
    std::string error;
    // On failure nothing has been started yet: no trace, index or settings, so there is nothing to
    // shut down.
    if (!startCursesTerminal(terminal, ps->console, error)) {
        std::fprintf(stderr, "vantolix: %s\n", error.c_str());
        return ExitStartFailed;
    }
    // The trace is attached before startUp opens the port and detached only after shutDown has
    // closed it, so both ends of the port's life fall within it.
    startTrace(*ps);
    startUp(*ps);
    runMainProgram(*ps);
    shutDown(*ps);
    stopTrace(ps->trace, ps->port);
    // The messages below go to stderr, so curses must give the terminal back first.
    stopCursesTerminal(terminal);
    if (terminal.outputErrno != 0) tellTerminalLost(terminal.outputErrno);

    // saveFailed and saveUnconfirmed hold errno values, with 0 for no problem.
    if (ps->settings.saveFailed != 0) {
        std::fprintf(stderr,
                     "vantolix: the settings of this run could not be saved to %s/VANTOLIX.CFG: %s. "
                     "The previous settings are unchanged.\n",
                     ps->startFolder.c_str(), std::strerror(ps->settings.saveFailed));
    }
    if (ps->settings.saveUnconfirmed != 0) {
        std::fprintf(stderr,
                     "vantolix: the settings of this run are saved in %s/VANTOLIX.CFG, but this disk did not "
                     "confirm they will stay there: %s\n",
                     ps->startFolder.c_str(), std::strerror(ps->settings.saveUnconfirmed));
    }
    const PortMemory& ports = ps->portMemory;
    if (!ports.readProblem.empty())
        std::fprintf(stderr, "vantolix: the ports file %s cannot be read; it is left as it is\n",
                     ports.readProblem.c_str());
    if (!ports.warning.empty()) std::fprintf(stderr, "vantolix: %s\n", ports.warning.c_str());
    // Only a lost terminal changes the exit code: a run whose settings could not be saved prints
    // its message and still ends with 0.
    return terminal.outputErrno != 0 ? ExitTerminalLost : ExitNormalEnd;
}
