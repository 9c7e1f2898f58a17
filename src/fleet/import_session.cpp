// Opening the database for an import run, and one file read and imported in it.
#include "fleet/import_session.h"

#include <climits>
#include <ctime>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

#include "fleet/fleet_schema.h"
#include "fleet/fleet_target.h"

namespace {

// Opens the fleet database for an import run and takes single files from disk to rows.
// openImportSession keeps an engine only once the schema is in place and the run is entered, and
// the run's id and host then go into each file prepared. Preparing does not touch the engine and
// writing takes one as an argument, so the two steps can be given different connections.
std::string hostName() {
    char name[HOST_NAME_MAX + 1] = "";
    if (::gethostname(name, sizeof name) != 0) return "";
    // POSIX leaves open whether a name cut to fit is terminated, so the last byte is set by hand.
    name[HOST_NAME_MAX] = '\0';
    return name;
}

// The effective user comes first; USER serves only where the account has no passwd entry, as in
// some containers.
std::string userName() {
    if (const passwd* pw = ::getpwuid(::geteuid()); pw != nullptr) return pw->pw_name;
    const char* user = std::getenv("USER");
    return user != nullptr ? user : "";
}

std::string nowUtc() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    char text[32] = "";
    if (gmtime_r(&now, &utc) != nullptr) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
    return text;
}

}  // namespace

ImportRunInfo currentRunInfo(const std::string& programVersion) {
    return ImportRunInfo{nowUtc(), hostName(), userName(), programVersion};
}

std::unique_ptr<FleetEngine> openFleetDatabase(const std::string& target, std::string& error) {
    if (target.empty()) {
        error = "no fleet database: give --db, or set VANTOLIX_DB or HOME";
        return nullptr;
    }
    if (!isPostgresTarget(target) && !makeFolderForDatabase(target, error)) {
        error = target + ": " + error;
        return nullptr;
    }
    std::unique_ptr<FleetEngine> engine = openFleetEngine(target, error);  // the error names the target
    if (engine != nullptr && !ensureFleetSchema(*engine, error)) {
        // The engine's own name and not `target`, since a connection string may hold a password.
        error = engine->targetName() + ": " + error;
        engine.reset();
    }
    return engine;
}

bool openImportSession(const std::string& target, const ImportRunInfo& run, ImportSession& session,
                       std::string& error) {
    session.engine = openFleetDatabase(target, error);
    if (session.engine == nullptr) return false;
    session.host = run.host;
    session.target = target;
    if (startImportRun(*session.engine, run, session.runId, error)) return true;
    error = session.engine->targetName() + ": " + error;
    // A null engine marks a session that did not open, though host and target stay set.
    session.engine.reset();
    return false;
}

bool prepareFileInSession(const ImportSession& session, const std::string& path, TextToUtf8 toUtf8,
                          PreparedDownload& prepared, ImportResult& failed) {
    DownloadFileRead file;
    ReadProblem problem;
    if (!readDownloadForFleet(path, file, problem)) {
        failed.error = problemText(path, problem);
        return false;
    }
    // The run must be entered by now: its id is copied into what is prepared.
    prepared = prepareDownload(session.runId, session.host, file, toUtf8);
    return true;
}

ImportResult writeFileInSession(FleetEngine& engine, const std::string& path, PreparedDownload& prepared) {
    ImportResult result = writePreparedDownload(engine, prepared);
    if (result.outcome == ImportOutcome::Failed) result.error = path + ": not imported: " + result.error;
    return result;
}

ImportResult importFileInSession(ImportSession& session, const std::string& path, TextToUtf8 toUtf8) {
    PreparedDownload prepared;
    ImportResult failed;
    if (!prepareFileInSession(session, path, toUtf8, prepared, failed)) return failed;
    return writeFileInSession(*session.engine, path, prepared);
}
