// The fleet database on a PostgreSQL server through libpq: a URI or a connection string
// (the PG* environment variables and the password file apply as in any libpq program),
// writers taking turns on an advisory lock, records sent with COPY.
#pragma once
#include <memory>
#include <string>

#include "fleet/fleet_engine.h"

std::unique_ptr<FleetEngine> openPostgresEngine(const std::string& target, std::string& error);

// The connection's settings as they may be shown: every one given but the password.
std::string postgresTargetName(const std::string& target);
