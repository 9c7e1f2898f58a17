// Which fleet database a run uses when none is named.
#pragma once
#include <string>

struct FleetEnvironment {
    const char* vantolixDb = nullptr;   // VANTOLIX_DB
    const char* xdgDataHome = nullptr;  // XDG_DATA_HOME
    const char* home = nullptr;         // HOME
    std::string setting;                // the line of the setting file (readFleetSetting)
};

// The word that, as VANTOLIX_DB or as the setting, turns the import after each download off.
constexpr const char* FleetImportOff = "off";

// The setting beside the remembered ports: $XDG_CONFIG_HOME/vantolix/fleet-database
// (~/.config/vantolix/fleet-database), one line naming the database downloads go to, or
// "off". "" when neither an absolute XDG_CONFIG_HOME nor HOME is set.
std::string fleetSettingPath(const char* xdgConfigHome, const char* home);
// The setting's first line, blanks around it taken off; "" when there is none.
std::string readFleetSetting(const std::string& path);

// $VANTOLIX_DB, else the setting, else $XDG_DATA_HOME/vantolix/fleet.sqlite, else
// ~/.local/share/vantolix/fleet.sqlite ("off" passed over). Empty when none can be named.
std::string defaultFleetTarget(const FleetEnvironment& env);
// True when VANTOLIX_DB, or else the setting, is "off": downloads are not imported.
bool fleetImportTurnedOff(const FleetEnvironment& env);

// For an SQLite file: creates the folders above it that are missing. False with `error`.
bool makeFolderForDatabase(const std::string& path, std::string& error);
