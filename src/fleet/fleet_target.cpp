// The default database's place, and its folder made on first use.
#include "fleet/fleet_target.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/folder_ops.h"

namespace {

// Chooses the database from the environment and the setting file, by a fixed order of preference,
// and creates the folders it needs. fleetSettingPath gives the path readFleetSetting reads, and
// its line goes into FleetEnvironment for the two functions that decide the target and whether
// importing is off. A missing or unreadable setting counts as empty text, not as an error.
constexpr const char* DatabaseUnderDataHome = "/vantolix/fleet.sqlite";
constexpr const char* DataHomeUnderHome = "/.local/share";
constexpr const char* SettingUnderConfigHome = "/vantolix/fleet-database";
constexpr const char* ConfigHomeUnderHome = "/.config";
constexpr std::size_t SettingLimit = 4096;

bool given(const char* value) { return value != nullptr && *value != '\0'; }

bool givenTarget(const char* value) { return given(value) && std::strcmp(value, FleetImportOff) != 0; }

}  // namespace

std::string fleetSettingPath(const char* xdgConfigHome, const char* home) {
    if (given(xdgConfigHome) && xdgConfigHome[0] == '/') return std::string(xdgConfigHome) + SettingUnderConfigHome;
    if (given(home)) return std::string(home) + ConfigHomeUnderHome + SettingUnderConfigHome;
    return "";
}

std::string readFleetSetting(const std::string& path) {
    if (path.empty()) return "";
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) return "";
    // fgets keeps one byte for the end mark, so at most 4095 characters of the line are used.
    char line[SettingLimit] = "";
    bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    if (!read) return "";
    std::string text = line;
    std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool fleetImportTurnedOff(const FleetEnvironment& env) {
    // A non-empty variable decides alone: a path in it keeps the import on even when the setting
    // says "off".
    if (given(env.vantolixDb)) return std::strcmp(env.vantolixDb, FleetImportOff) == 0;
    return env.setting == FleetImportOff;
}

std::string defaultFleetTarget(const FleetEnvironment& env) {
    if (givenTarget(env.vantolixDb)) return env.vantolixDb;
    if (givenTarget(env.setting.c_str())) return env.setting;
    // A relative XDG path is ignored, as the XDG convention asks, and HOME is tried next.
    if (given(env.xdgDataHome) && env.xdgDataHome[0] == '/')
        return std::string(env.xdgDataHome) + DatabaseUnderDataHome;
    if (given(env.home)) return std::string(env.home) + DataHomeUnderHome + DatabaseUnderDataHome;
    return "";
}

bool makeFolderForDatabase(const std::string& path, std::string& error) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return true;
    // Works from the top down: "/a/b/f.sqlite" checks "/a", then "/a/b", and never the file name.
    for (std::size_t at = path.find('/', 1); at != std::string::npos && at <= slash; at = path.find('/', at + 1)) {
        std::string folder = path.substr(0, at);
        if (isFolder(folder)) continue;
        // The second isFolder accepts a folder that another process made in the meantime.
        if (!makeFolder(folder) && !isFolder(folder)) {
            error = folder + ": cannot be made (" + std::strerror(errno) + ")";
            return false;
        }
    }
    return true;
}
