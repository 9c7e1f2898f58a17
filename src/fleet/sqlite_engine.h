// The fleet database in an SQLite file: WAL journal, a long busy wait so that several
// importers take turns, statements prepared once and kept.
#pragma once
#include <memory>
#include <string>

#include "fleet/fleet_engine.h"

std::unique_ptr<FleetEngine> openSqliteEngine(const std::string& path, std::string& error);
