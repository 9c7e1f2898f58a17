// The user's ports file and the order in which the device of each COM number is chosen.
#include "config/remembered_ports.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/text_file.h"

namespace {

constexpr std::size_t LongestPath = 4096;
constexpr const char* PortsFolder = "vantolix";
constexpr const char* PortsFileName = "ports";

bool isSet(const char* value) { return value != nullptr && *value != '\0'; }

std::string folderOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool readLine(TextReader& reader, std::string& line) {
    if (!readTextChunk(reader, line, LongestPath)) return false;
    stripLineEnd(line);
    return true;
}

// One COM number's device, in order of precedence.
std::string choosePath(const std::string& given, bool isGiven, const char* environment, const std::string& remembered,
                       const std::string& fallback) {
    if (isGiven) return given;
    if (isSet(environment)) return environment;
    if (!remembered.empty()) return remembered;
    return fallback;
}

}  // namespace

std::string portsFilePath(const PortEnvironment& env) {
    // A relative XDG_CONFIG_HOME is not valid and is ignored, as the XDG rules say.
    std::string base;
    if (isSet(env.xdgConfigHome) && env.xdgConfigHome[0] == '/') base = env.xdgConfigHome;
    else if (isSet(env.home)) base = std::string(env.home) + "/.config";
    else return "";
    return base + "/" + PortsFolder + "/" + PortsFileName;
}

RememberedPorts loadRememberedPorts(const std::string& path) {
    RememberedPorts ports;
    TextReader reader;
    if (path.empty() || !openTextReader(reader, path)) return ports;
    if (readLine(reader, ports.com1)) readLine(reader, ports.com2);
    closeTextReader(reader);
    return ports;
}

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
    writer.plainLineEnds = true;   // a file of this system, not of the download folders
    writeText(writer, ports.com1 + "\n" + ports.com2 + "\n");
    if (!commitWriter(writer)) {
        error = writer.lastErrno;
        return false;
    }
    return true;
}

bool settlePortPaths(RunOptions& options, bool com1Given, bool com2Given, const PortEnvironment& env,
                     std::string& warning) {
    const RunOptions defaults;
    const std::string path = portsFilePath(env);
    RememberedPorts remembered = loadRememberedPorts(path);
    options.com1Path = choosePath(options.com1Path, com1Given, env.com1, remembered.com1, defaults.com1Path);
    options.com2Path = choosePath(options.com2Path, com2Given, env.com2, remembered.com2, defaults.com2Path);
    if (!com1Given && !com2Given) return true;
    RememberedPorts updated = remembered;
    if (com1Given) updated.com1 = options.com1Path;
    if (com2Given) updated.com2 = options.com2Path;
    if (updated.com1 == remembered.com1 && updated.com2 == remembered.com2) return true;
    int error = 0;
    if (path.empty()) {
        warning = "the devices of --com1 and --com2 cannot be remembered: neither XDG_CONFIG_HOME nor HOME is set";
        return false;
    }
    if (!saveRememberedPorts(path, updated, error)) {
        warning = "the devices of --com1 and --com2 could not be remembered in " + path + " (" +
                  std::strerror(error) + "); the previous ones are kept";
        return false;
    }
    return true;
}
