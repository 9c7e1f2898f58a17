// Which fleet database a run uses when none is named.
#pragma once
#include <string>

struct FleetEnvironment {
    const char* vantolixDb = nullptr;    // VANTOLIX_DB
    const char* xdgDataHome = nullptr;   // XDG_DATA_HOME
    const char* home = nullptr;          // HOME
};

// $VANTOLIX_DB, else $XDG_DATA_HOME/vantolix/fleet.sqlite, else
// ~/.local/share/vantolix/fleet.sqlite. Empty when none can be named.
std::string defaultFleetTarget(const FleetEnvironment& env);

// For an SQLite file: creates the folders above it that are missing. False with `error`.
bool makeFolderForDatabase(const std::string& path, std::string& error);
