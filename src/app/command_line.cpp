// Options: --com1 PATH, --com2 PATH, --simulate[=KIND], --sim-fault NAME, --sim-no-pacing,
// --list-ports,
// --help, --version; the first other argument names a download file to view.
#include "app/command_line.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

bool takeValue(const std::vector<std::string>& args, std::size_t& i, const std::string& option,
               std::string& value, CommandLine& result) {
    const std::string& arg = args[i];
    if (arg.size() > option.size() && arg.compare(0, option.size() + 1, option + "=") == 0) {
        value = arg.substr(option.size() + 1);
        return true;
    }
    if (i + 1 >= args.size()) {
        result.action = CommandAction::UsageError;
        result.error = option + " needs a value";
        return false;
    }
    value = args[++i];
    return true;
}

bool parseSimulate(const std::string& arg, CommandLine& result) {
    result.options.simulate = true;
    if (arg == "--simulate") return true;
    std::string kind = arg.substr(std::string("--simulate=").size());
    if (kind == "2" || kind == "3") {
        result.options.simOptions.kind = kind[0] - '0';
        return true;
    }
    if (kind == "old") {
        result.options.simOptions.kind = 2;
        result.options.simOptions.oldError = true;
        return true;
    }
    result.action = CommandAction::UsageError;
    result.error = "--simulate takes 2, 3 or old";
    return false;
}

bool equalsIgnoringCase(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

bool simulatorOptionGiven(const SimOptions& sim) { return sim.fault != SimFault::None || !sim.paced; }

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& args) {
    CommandLine result;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string value;
        if (arg == "--help" || arg == "-h") {
            result.action = CommandAction::ShowHelp;
            return result;
        }
        if (arg == "--version") {
            result.action = CommandAction::ShowVersion;
            return result;
        }
        if (arg == "--list-ports") {
            result.action = CommandAction::ListPorts;
            continue;
        }
        if (arg.rfind("--com1", 0) == 0 && (arg.size() == 6 || arg[6] == '=')) {
            if (!takeValue(args, i, "--com1", value, result)) return result;
            result.options.com1Path = value;
            continue;
        }
        if (arg.rfind("--com2", 0) == 0 && (arg.size() == 6 || arg[6] == '=')) {
            if (!takeValue(args, i, "--com2", value, result)) return result;
            result.options.com2Path = value;
            continue;
        }
        if (arg == "--simulate" || arg.rfind("--simulate=", 0) == 0) {
            if (!parseSimulate(arg, result)) return result;
            continue;
        }
        if (arg == "--sim-no-pacing") {
            result.options.simOptions.paced = false;
            continue;
        }
        if (arg.rfind("--sim-fault", 0) == 0 && (arg.size() == 11 || arg[11] == '=')) {
            if (!takeValue(args, i, "--sim-fault", value, result)) return result;
            if (!simFaultFromName(value, result.options.simOptions.fault)) {
                result.action = CommandAction::UsageError;
                result.error = "unknown fault " + value;
                return result;
            }
            continue;
        }
        if (arg.size() > 1 && arg[0] == '-') {
            result.action = CommandAction::UsageError;
            result.error = "unknown option " + arg;
            return result;
        }
        if (!result.options.hasStartArgument) {
            result.options.hasStartArgument = true;
            result.options.startArgument = arg;
        }
    }
    if (!result.options.simulate && simulatorOptionGiven(result.options.simOptions)) {
        result.action = CommandAction::UsageError;
        result.error = "--sim-fault and --sim-no-pacing go with --simulate";
    }
    return result;
}

const char* usageText() {
    return "usage: vantolix [--com1 PATH] [--com2 PATH] [--simulate[=2|3|old]] [--sim-fault NAME]\n"
           "                [--sim-no-pacing] [--list-ports] [--help] [--version] [DOWNLOAD-FILE]\n"
           "\n"
           "Downloads, views, prints and costs the records of Velthar heater control modules.\n"
           "Start it in the folder that should keep its settings (VANTOLIX.CFG).\n"
           "\n"
           "  DOWNLOAD-FILE        show this download file first (C12345.HIS, c12345.err, ...)\n"
           "  --com1 PATH          the device of COM1 (default /dev/ttyS0), e.g. /dev/ttyUSB0\n"
           "  --com2 PATH          the device of COM2 (default /dev/ttyS1)\n"
           "  --simulate[=KIND]    a simulated control module on both ports: 3 (history, the\n"
           "                       default), 2 (error and start files) or old (old error file)\n"
           "  --sim-fault NAME     with --simulate: silent, nak, busy, bad-checksum, bad-crc,\n"
           "                       unplug-after-header, stall, odd-digits, overlong,\n"
           "                       lower-case, noise\n"
           "  --sim-no-pacing      with --simulate: answer at once, not at 120 characters a second\n"
           "  --list-ports         list the serial devices present\n"
           "  --help, --version    this text; the version\n"
           "\n"
           "The program ends with status 1 after a normal run, 2 after a bad option.\n";
}

const char* versionText() { return "VANTOLIX 6.00d\n"; }

bool takeStartArgument(ProgramState& ps, const std::string& argument, std::string& problem) {
    static constexpr const char* viewable[] = {"ERR", "STR", "HIS", "OLD"};
    ps.lastFileName.clear();
    ps.viewFolder.clear();
    std::size_t slash = argument.rfind('/');
    std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    std::string name = argument.substr(nameAt);
    std::size_t dot = name.rfind('.');
    std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    const char* kind = nullptr;
    for (const char* k : viewable)
        if (equalsIgnoringCase(extension, k)) kind = k;
    if (kind == nullptr) {
        problem = "it is not a download file: its name must end in .ERR, .STR, .HIS or .OLD";
        return false;
    }
    if (dot == 0) {
        problem = "it has no name before its extension";
        return false;
    }
    if (dot > ps.lastFileName.capacity()) {
        problem = "its name is longer than " + std::to_string(ps.lastFileName.capacity()) + " characters before the extension";
        return false;
    }
    ps.lastFileName = name.substr(0, dot);
    ps.fileKindLetter = kind[0];
    ps.viewFolder = argument.substr(0, nameAt);
    return true;
}
