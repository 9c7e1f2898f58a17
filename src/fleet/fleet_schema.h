// The tables of the fleet database, created on first use and brought forward to the
// version this program writes; a database of a later version is refused.
#pragma once
#include <string>

#include "fleet/fleet_engine.h"

constexpr int FleetSchemaVersion = 1;

// The schema's statements as this engine spells its types.
std::string fleetSchemaScript(const FleetEngine& engine);

// Creates or upgrades the schema inside one write transaction. False with `error` for a
// database of a newer version or one that cannot be written.
bool ensureFleetSchema(FleetEngine& engine, std::string& error);
