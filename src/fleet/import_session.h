// An import run against one database: opened (an SQLite file's folder made, the schema
// created or brought forward) and its import_run row written, then file after file.
#pragma once
#include <memory>
#include <string>

#include "fleet/fleet_engine.h"
#include "fleet/fleet_import.h"

struct ImportSession {
    std::unique_ptr<FleetEngine> engine;
    long long runId = 0;
    std::string host;
    std::string target;  // as given, for the writers a pipeline adds
};

// This run: now, this machine's host name and the user the program runs as.
ImportRunInfo currentRunInfo(const std::string& programVersion);

// The database opened with its schema in place; null with `error` naming the target
// (never with a password) and why.
std::unique_ptr<FleetEngine> openFleetDatabase(const std::string& target, std::string& error);

// The database opened and the run entered. False with `error` as above.
bool openImportSession(const std::string& target, const ImportRunInfo& run, ImportSession& session, std::string& error);

// Reads and imports one file. Failed with `error` as "FILE: line N: reason" for a file
// that cannot be taken, "FILE: not imported: reason" for the database's refusal.
ImportResult importFileInSession(ImportSession& session, const std::string& path, TextToUtf8 toUtf8);

// The same in its two steps: the file read and its rows made ready (false with `failed`
// told), then written by `engine`, the session's or one more of the same target.
bool prepareFileInSession(const ImportSession& session, const std::string& path, TextToUtf8 toUtf8,
                          PreparedDownload& prepared, ImportResult& failed);
ImportResult writeFileInSession(FleetEngine& engine, const std::string& path, PreparedDownload& prepared);
