// The user's ports file and the order in which the device of each COM number is chosen.
#include "config/remembered_ports.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <sys/stat.h>

#include "frame/screen_frame.h"
#include "platform/text_file.h"
#include "frame/program_state.h"

namespace {

constexpr std::size_t LongestPath = 4096;
constexpr const char* PortsFolder = "vantolix";
constexpr const char* PortsFileName = "ports";
// Two paths and their line ends; anything larger is no ports file of this program.
constexpr std::size_t LongestPortsFile = 2 * (LongestPath + 1);

// An environment variable that is unset (null) and one set to an empty text count alike as not
// set.
bool isSet(const char* value) { return value != nullptr && *value != '\0'; }

std::string folderOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// False only when nothing is left to read. An empty line still returns true with an empty text,
// which is how a COM1 without a remembered device keeps its place above COM2.
bool readLine(TextReader& reader, std::string& line) {
    if (!readTextChunk(reader, line, LongestPath)) return false;
    stripLineEnd(line);
    return true;
}

// One COM number's device, in order of precedence.
std::string choosePath(const std::string& given, bool isGiven, const char* environment, const std::string& remembered,
                       const std::string& fallback) {
    // The flag decides, not the text: without the option, `given` still holds whatever the options
    // started with, and that must not outrank the environment or the ports file.
    if (isGiven) return given;
    if (isSet(environment)) return environment;
    if (!remembered.empty()) return remembered;
    return fallback;
}

// Temporary files of the ports file that a killed run left behind (none that a
// running program is writing).
void sweepAbandonedPortsFiles(const std::string& path) {
    const std::string folder = folderOf(path);
    for (const TemporaryFile& t : listTemporaryFiles(folder))
        if (t.finalName == PortsFileName) removeAbandonedTemporaryFile(folder, t.name);
}

}  // namespace

// With HOME=/home/u and no usable XDG_CONFIG_HOME the result is /home/u/.config/vantolix/ports. An
// empty result means there is no place for the file; loading then gives no devices and saving is
// refused with a warning.
std::string portsFilePath(const PortEnvironment& env) {
    // A relative XDG_CONFIG_HOME is not valid and is ignored, as the XDG rules say.
    std::string base;
    if (isSet(env.xdgConfigHome) && env.xdgConfigHome[0] == '/') base = env.xdgConfigHome;
    else if (isSet(env.home)) base = std::string(env.home) + "/.config";
    else return "";
    return base + "/" + PortsFolder + "/" + PortsFileName;
}

// An absent file is ordinary and leaves `problem` empty. Any other obstacle fills it with the path
// and a reason in brackets, worded to fit inside the callers' sentences, and the ports come back
// empty.
RememberedPorts loadRememberedPorts(const std::string& path, std::string& problem) {
    RememberedPorts ports;
    if (path.empty()) return ports;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) problem = path + " (" + std::strerror(errno) + ")";
        return ports;
    }
    // Looked at before it is opened: a FIFO would block the open, a huge file the start.
    if (!S_ISREG(st.st_mode)) {
        problem = path + " (it is not a plain file)";
        return ports;
    }
    // The limit is 2 * (4096 + 1) = 8194 bytes; a file of exactly that size is still read.
    if (st.st_size > static_cast<off_t>(LongestPortsFile)) {
        problem = path + " (" + std::to_string(st.st_size) + " bytes: larger than a ports file can be)";
        return ports;
    }
    TextReader reader;
    if (!openTextReader(reader, path)) {
        problem = path + " (" + std::strerror(errno) + ")";
        return ports;
    }
    if (readLine(reader, ports.com1)) readLine(reader, ports.com2);
    if (std::ferror(reader.file)) {
        problem = path + " (" + std::strerror(errno) + ")";
        // A first line read before the failure is dropped too, so callers get both devices as read
        // or none.
        ports = RememberedPorts{};
    }
    closeTextReader(reader);
    return ports;
}

// Both lines are written each time, so the caller must pass the device of the other COM number as
// well or it is lost. On false, `error` holds the system's error number.
bool saveRememberedPorts(const std::string& path, const RememberedPorts& ports, int& error) {
    std::error_code ec;
    std::filesystem::create_directories(folderOf(path), ec);
    if (ec) {
        error = ec.value();
        return false;
    }
    TextWriter writer;
    if (!openAtomicWriter(writer, path)) {
        error = writer.lastErrno;
        return false;
    }
    writer.plainLineEnds = true;  // a file of this system, not of the download folders
    writeText(writer, ports.com1 + "\n" + ports.com2 + "\n");
    if (!commitWriter(writer)) {
        error = writer.lastErrno;
        return false;
    }
    return true;
}

// Runs before a port is opened: it fixes both device paths and notes in `pending` what may be
// saved later. Nothing is written here, because a device is remembered only once it has opened.
void settlePortPaths(RunOptions& options, bool com1Given, bool com2Given, const PortEnvironment& env,
                     PortMemory& memory) {
    const RunOptions defaults;
    memory.file = portsFilePath(env);
    if (!memory.file.empty()) sweepAbandonedPortsFiles(memory.file);
    RememberedPorts remembered = loadRememberedPorts(memory.file, memory.readProblem);
    options.com1Path = choosePath(options.com1Path, com1Given, env.com1, remembered.com1, defaults.com1Path);
    options.com2Path = choosePath(options.com2Path, com2Given, env.com2, remembered.com2, defaults.com2Path);
    // Only a device given as an option can become pending; one from the environment holds for this
    // run alone. If /dev/ttyS0 is remembered and /dev/ttyS1 is given, /dev/ttyS1 is pending;
    // giving /dev/ttyS0 again leaves nothing to save.
    memory.pending[0] = com1Given && options.com1Path != remembered.com1 ? options.com1Path : "";
    memory.pending[1] = com2Given && options.com2Path != remembered.com2 ? options.com2Path : "";
}

// True also covers having nothing to remember; false means `memory.warning` holds the reason.
bool rememberOpenedDevice(PortMemory& memory, int number, const std::string& openedPath) {
    if (number != 1 && number != 2) return true;
    std::string& pending = memory.pending[number - 1];
    if (pending.empty() || pending != openedPath) return true;
    // Cleared before the attempt, so a failure is warned of once and not again at each later
    // opening of the port.
    pending.clear();
    const std::string com = "COM" + std::to_string(number);
    if (memory.file.empty()) {
        memory.warning = "the device of " + com + " cannot be remembered: neither XDG_CONFIG_HOME nor HOME is set";
        return false;
    }
    // A file that could not be read at the start is not overwritten, since its other line would be
    // lost.
    if (!memory.readProblem.empty()) {
        memory.warning = "the device of " + com + " was not remembered: the ports file " + memory.readProblem +
                         " cannot be read, and is left as it is";
        return false;
    }
    std::string problem;
    // Read afresh, not taken from the start of the run, so that a line another run has saved since
    // then is kept for the other COM number.
    RememberedPorts ports = loadRememberedPorts(memory.file, problem);
    if (!problem.empty()) {
        memory.warning = "the device of " + com + " was not remembered: the ports file " + problem +
                         " cannot be read, and is left as it is";
        return false;
    }
    (number == 1 ? ports.com1 : ports.com2) = openedPath;
    int error = 0;
    if (!saveRememberedPorts(memory.file, ports, error)) {
        memory.warning = "the device of " + com + " could not be remembered in " + memory.file + " (" +
                         std::strerror(error) + "); the previous one is kept";
        return false;
    }
    return true;
}

// A simulated run or a closed port has no opened device to vouch for the path. The result is not
// needed here, as any warning stays in `portMemory`.
void rememberPortInUse(ProgramState& ps) {
    if (ps.options.simulate || !ps.port.isOpen) return;
    rememberOpenedDevice(ps.portMemory, ps.comPort, ps.port.device.path);
}

void tellPortsFileProblem(Console& c, const PortMemory& memory) {
    if (memory.readProblem.empty()) return;
    printMessageLine(c, " *** WARNING *** The ports file " + memory.readProblem +
                            " cannot be read: the devices it names are not used, and it is left as it is.");
    printText(c, "\r\n");
}
