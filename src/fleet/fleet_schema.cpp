// The schema text, its version row and the steps that bring an older database forward.
#include "fleet/fleet_schema.h"

#include <cstdlib>

namespace {

// {ID} {INT} {REAL} {TEXT} stand for the engine's types (doc/FLEET-SCHEMA.md).
constexpr const char* SchemaTemplate = R"(
CREATE TABLE IF NOT EXISTS import_run (
    id {ID},
    started_at {TEXT} NOT NULL,
    host {TEXT} NOT NULL,
    user_name {TEXT} NOT NULL,
    program_version {TEXT} NOT NULL
);
CREATE TABLE IF NOT EXISTS download (
    id {ID},
    import_run_id {INT} NOT NULL REFERENCES import_run (id),
    sha256 {TEXT} NOT NULL UNIQUE,
    source_host {TEXT} NOT NULL,
    source_folder {TEXT} NOT NULL,
    file_name {TEXT} NOT NULL,
    file_size {INT} NOT NULL,
    file_modified {TEXT} NOT NULL,
    module_serial {TEXT} NOT NULL,
    file_kind {TEXT} NOT NULL,
    owner {TEXT} NOT NULL,
    heater_serial {TEXT} NOT NULL,
    download_date_text {TEXT} NOT NULL,
    download_date {TEXT},
    total_cycles {INT},
    flame_hours {REAL},
    total_hours {REAL},
    power_hours {REAL},
    firmware_version {TEXT},
    record_count {INT} NOT NULL,
    error_count {INT} NOT NULL
);
CREATE INDEX IF NOT EXISTS download_by_module ON download (module_serial, download_date, id);
CREATE INDEX IF NOT EXISTS download_by_kind ON download (file_kind, module_serial);
CREATE TABLE IF NOT EXISTS download_record (
    download_id {INT} NOT NULL,
    record_no {INT} NOT NULL,
    hours {REAL},
    hours_hms {TEXT},
    state {TEXT},
    event_or_error {TEXT},
    code {INT},
    is_error {INT} NOT NULL,
    flame_reading {INT},
    flame_state {TEXT},
    coolant_c {REAL},
    coolant_f {REAL},
    voltage {REAL},
    second_voltage {REAL},
    switch_class {TEXT},
    PRIMARY KEY (download_id, record_no)
);
CREATE TABLE IF NOT EXISTS download_error (
    download_id {INT} NOT NULL REFERENCES download (id),
    error_name {TEXT} NOT NULL,
    occurrences {INT} NOT NULL,
    PRIMARY KEY (download_id, error_name)
);
CREATE INDEX IF NOT EXISTS download_error_by_name ON download_error (error_name);
)";

// Upgrade steps: the statements that take version N to N + 1, for N from 1 on.
constexpr const char* UpgradeSteps[] = {nullptr};

// The search goes on behind the inserted value, so a value that contains the token is not replaced
// again and the loop ends. The token must not be empty.
std::string replaceAll(std::string text, const std::string& token, const std::string& value) {
    for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size()))
        text.replace(at, token.size(), value);
    return text;
}

// Fails when fleet_schema does not exist, which on a new database is expected; the caller decides
// whether that matters.
bool readVersion(FleetEngine& engine, int& version, std::string& error) {
    SqlRows rows;
    if (!engine.execute("SELECT version FROM fleet_schema", {}, &rows, error)) return false;
    // Version 0 stands for a table without a usable row, and leads createOrUpgrade to build the
    // schema from the start.
    version = rows.empty() || rows[0].empty() || rows[0][0].null ? 0 : std::atoi(rows[0][0].text.c_str());
    return true;
}

// Runs inside the transaction ensureFleetSchema has begun and leaves commit and rollback to it. It
// returns at the first statement that fails.
bool createOrUpgrade(FleetEngine& engine, int version, std::string& error) {
    // Refused before any statement runs, so a newer database is left as it is.
    if (version > FleetSchemaVersion) {
        error = "the database is of schema version " + std::to_string(version) + ", newer than this program's (" +
                std::to_string(FleetSchemaVersion) + "); use a newer vantolix";
        return false;
    }
    // A new database gets the current schema at once and skips the upgrade steps. A schema change
    // therefore belongs both in SchemaTemplate and in a step.
    if (version == 0) {
        return engine.executeScript(fleetSchemaScript(engine), error) &&
               engine.execute("INSERT INTO fleet_schema (version) VALUES (?1)", {sqlInteger(FleetSchemaVersion)},
                              nullptr, error);
    }
    // The step at index v - 1 takes version v to v + 1: from 1 to 3 would run entries 0 and 1. A
    // null entry is a version needing no statements. UpgradeSteps needs at least
    // FleetSchemaVersion - 1 entries, or the index runs past its end.
    for (int v = version; v < FleetSchemaVersion; ++v)
        if (UpgradeSteps[v - 1] != nullptr && !engine.executeScript(UpgradeSteps[v - 1], error)) return false;
    // Written last, once the steps have succeeded, and in the same transaction, so the number and
    // the tables change together.
    return engine.execute("UPDATE fleet_schema SET version = ?1", {sqlInteger(FleetSchemaVersion)}, nullptr, error);
}

}  // namespace

std::string fleetSchemaScript(const FleetEngine& engine) {
    std::string text = SchemaTemplate;
    text = replaceAll(text, "{ID}", engine.typeName(SqlType::Id));
    text = replaceAll(text, "{INT}", engine.typeName(SqlType::Integer));
    text = replaceAll(text, "{REAL}", engine.typeName(SqlType::Real));
    return replaceAll(text, "{TEXT}", engine.typeName(SqlType::Text));
}

// Looks first without a transaction, so a database that is up to date costs one query and no
// write.
bool ensureFleetSchema(FleetEngine& engine, std::string& error) {
    int version = 0;
    // Takes the error of the first look, which is dropped: a missing version table is the normal
    // state of a new database.
    std::string notYet;
    if (readVersion(engine, version, notYet) && version == FleetSchemaVersion) return true;
    if (!engine.beginWrite(error)) return false;
    // The version is read again inside the transaction, because another program may have created
    // or upgraded the schema since the first look. The table must exist before that read can
    // succeed.
    bool ok = engine.executeScript("CREATE TABLE IF NOT EXISTS fleet_schema (version " +
                                       engine.typeName(SqlType::Integer) + " NOT NULL)",
                                   error) &&
              readVersion(engine, version, error);
    if (ok && version != FleetSchemaVersion) ok = createOrUpgrade(engine, version, error);
    if (ok) return engine.commit(error);
    engine.rollback();
    return false;
}
