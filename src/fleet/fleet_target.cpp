// The default database's place, and its folder made on first use.
#include "fleet/fleet_target.h"

#include <cerrno>
#include <cstring>

#include "platform/folder_ops.h"

namespace {

constexpr const char* DatabaseUnderDataHome = "/vantolix/fleet.sqlite";
constexpr const char* DataHomeUnderHome = "/.local/share";

bool given(const char* value) { return value != nullptr && *value != '\0'; }

}  // namespace

std::string defaultFleetTarget(const FleetEnvironment& env) {
    if (given(env.vantolixDb)) return env.vantolixDb;
    if (given(env.xdgDataHome) && env.xdgDataHome[0] == '/') return std::string(env.xdgDataHome) + DatabaseUnderDataHome;
    if (given(env.home)) return std::string(env.home) + DataHomeUnderHome + DatabaseUnderDataHome;
    return "";
}

bool makeFolderForDatabase(const std::string& path, std::string& error) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return true;
    for (std::size_t at = path.find('/', 1); at != std::string::npos && at <= slash; at = path.find('/', at + 1)) {
        std::string folder = path.substr(0, at);
        if (isFolder(folder)) continue;
        if (!makeFolder(folder) && !isFolder(folder)) {
            error = folder + ": cannot be made (" + std::strerror(errno) + ")";
            return false;
        }
    }
    return true;
}
