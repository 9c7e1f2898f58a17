// --import and --fleet: download files into the fleet database, and its reports.
#pragma once
#include <cstdio>
#include <string>

#include "app/command_line.h"
#include "fleet/fleet_target.h"

constexpr int FleetDone = 0;
constexpr int FleetFileFailed = 1;  // a file could not be imported (the others were)
constexpr int FleetNoDatabase = 2;  // the database could not be opened, reached or used

int runFleetCommand(const CommandLine& commandLine, std::FILE* out, std::FILE* err);

// What this run's environment and the setting file say about the fleet database.
FleetEnvironment fleetEnvironmentNow();
// "VANTOLIX 6.00d", as the import runs record it.
std::string programVersion();
