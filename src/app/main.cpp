// The vantolix program: options, the real terminal, and the whole run.
#include <clocale>
#include <cstdio>
#include <cstdlib>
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

constexpr int ExitAfterRun = 1;   // the program has always ended with status 1
constexpr int ExitUsage = 2;

int listPorts() {
    std::vector<std::string> devices = listSerialDevices();
    if (devices.empty()) {
        std::printf("No serial devices found. Plug in the adapter, or use --simulate to try the program.\n");
        return 0;
    }
    for (const std::string& device : devices) std::printf("%s\n", device.c_str());
    return 0;
}

PortEnvironment portEnvironment() {
    PortEnvironment env;
    env.xdgConfigHome = std::getenv("XDG_CONFIG_HOME");
    env.home = std::getenv("HOME");
    env.com1 = std::getenv("VANTOLIX_COM1");
    env.com2 = std::getenv("VANTOLIX_COM2");
    return env;
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_CTYPE, "");
    std::vector<std::string> arguments(argv + 1, argv + argc);
    CommandLine commandLine = parseCommandLine(arguments);
    switch (commandLine.action) {
    case CommandAction::ShowHelp:
        std::fputs(usageText(), stdout);
        return 0;
    case CommandAction::ShowVersion:
        std::fputs(versionText(), stdout);
        return 0;
    case CommandAction::ListPorts:
        return listPorts();
    case CommandAction::UsageError:
        std::fprintf(stderr, "vantolix: %s (vantolix --help lists the options)\n", commandLine.error.c_str());
        return ExitUsage;
    case CommandAction::Print:
    case CommandAction::Index:
    case CommandAction::Export:
        return runBatch(commandLine, stdout, stderr);
    case CommandAction::Import:
    case CommandAction::Fleet:
        return runFleetCommand(commandLine, stdout, stderr);
    case CommandAction::Run:
        break;
    }

    std::string portsWarning;
    settlePortPaths(commandLine.options, commandLine.com1Given, commandLine.com2Given, portEnvironment(), portsWarning);

    auto ps = std::make_unique<ProgramState>();
    ps->clock = makeRealClock();
    ps->console.clock = &ps->clock;
    ps->options = commandLine.options;
    ps->options.arguments = traceArgumentsText(arguments);
    if (ps->options.simulate) {
        ps->simulatedModule = std::make_unique<SimModule>();
        simInit(*ps->simulatedModule, ps->options.simOptions);
    }

    CursesTerminal terminal;
    std::string error;
    if (!startCursesTerminal(terminal, ps->console, error)) {
        std::fprintf(stderr, "vantolix: %s\n", error.c_str());
        return ExitAfterRun;
    }
    startTrace(*ps);
    startUp(*ps);
    runMainProgram(*ps);
    shutDown(*ps);
    stopTrace(*ps);
    stopCursesTerminal(terminal);

    if (ps->configSaveFailed) {
        std::fprintf(stderr,
                     "vantolix: the settings of this run could not be saved to %s/VANTOLIX.CFG "
                     "(does the folder still exist, is it writable and the disk not full?). The previous settings are unchanged.\n",
                     ps->startFolder.c_str());
    }
    if (!portsWarning.empty()) std::fprintf(stderr, "vantolix: %s\n", portsWarning.c_str());
    return ExitAfterRun;
}
