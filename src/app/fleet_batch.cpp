// The fleet commands: the database named or the default one, the files found under the
// paths given, one line told for each, and the status that sums them up.
#include "app/fleet_batch.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "console/cp437.h"
#include "fleet/download_reading.h"
#include "fleet/fleet_import.h"
#include "fleet/fleet_reports.h"
#include "fleet/import_pipeline.h"
#include "fleet/import_session.h"
#include "fleet/fleet_target.h"
#include "fleet/report_output.h"
#include "platform/folder_ops.h"
#include "records/download_file.h"

namespace {

// In a dry run, imported counts the files that would be imported. failed counts paths that name no
// file as well as files that could not be done.
struct Counts {
    int imported = 0, already = 0, failed = 0;
};

std::string fleetTarget(const CommandLine& cl) {
    if (!cl.fleet.target.empty()) return cl.fleet.target;
    return defaultFleetTarget(fleetEnvironmentNow());
}

// The download files a path names: itself, or a folder's download files by name.
bool filesOfPath(const std::string& path, std::vector<std::string>& files, std::string& why) {
    if (isFolder(path)) {
        std::vector<std::string> names = listFolder(path);
        // Sorted so that the order of import and of the lines told does not depend on how the
        // folder lists its files.
        std::sort(names.begin(), names.end());
        // "logs" and "logs/" both give "logs/C12345.HIS".
        std::string prefix = path.back() == '/' ? path : path + "/";
        for (const std::string& name : names)
            if (downloadKindOfName(name) != FileKind::None && !isFolder(prefix + name)) files.push_back(prefix + name);
        // A folder without download files is no problem: it adds nothing, and no line is told for
        // it. Folders inside it are not searched.
        return true;
    }
    std::error_code ec;
    // The resolved name serves only to see whether the file exists. The path is kept as the user
    // typed it, so the lines told later repeat it. Unlike in a folder, the extension is not
    // checked here.
    std::string resolved = resolveNameIgnoringCase(path);
    if (!std::filesystem::exists(resolved, ec)) {
        why = "no such file or folder";
        return false;
    }
    files.push_back(path);
    return true;
}

std::string utf8Of(const std::string& bytes) { return cp437ToUtf8(bytes); }

// The database opened with its schema in place; null with the reason told.
std::unique_ptr<FleetEngine> openDatabase(const std::string& target, std::FILE* err) {
    // The reason is printed here, so a caller that gets null only has to choose its exit status.
    std::string error;
    std::unique_ptr<FleetEngine> engine = openFleetDatabase(target, error);
    if (engine == nullptr) std::fprintf(err, "vantolix: %s\n", error.c_str());
    return engine;
}

// A dry run writes nothing: an SQLite file that is not there is not made.
std::unique_ptr<FleetEngine> openForDryRun(const std::string& target, std::FILE* err, bool& opened) {
    std::error_code ec;
    // Separates two kinds of null: opened false means there is no SQLite file yet, which is fine
    // for a dry run, while null with opened true means the opening failed and was told. A
    // PostgreSQL target is no path that could be tested, so it is always tried.
    opened = isPostgresTarget(target) || std::filesystem::exists(target, ec);
    if (!opened) return nullptr;
    return openDatabase(target, err);
}

// A dry run: the file read and checked, and looked up where there is a database.
void checkOne(FleetEngine* engine, const std::string& path, std::FILE* out, std::FILE* err, Counts& counts) {
    DownloadFileRead file;
    ReadProblem problem;
    if (!readDownloadForFleet(path, file, problem)) {
        std::fprintf(err, "%s\n", problemText(path, problem).c_str());
        ++counts.failed;
        return;
    }
    // Files are recognised by the hash of their content, so a renamed copy counts as already
    // imported. Without an engine nothing can be known, and each readable file is told as one that
    // would be imported.
    bool known = false;
    std::string error;
    if (engine != nullptr && downloadKnown(*engine, file.sha256, known, error) && known) {
        std::fprintf(out, "%s: already imported\n", path.c_str());
        ++counts.already;
        return;
    }
    std::fprintf(out, "%s: would be imported (%d records)\n", path.c_str(), file.table.lineCount - 5);
    ++counts.imported;
}

void tellImported(const std::string& path, const ImportResult& result, std::FILE* out, std::FILE* err, Counts& counts) {
    switch (result.outcome) {
    case ImportOutcome::Imported:
        std::fprintf(out, "%s: imported (%d records)\n", path.c_str(), result.records);
        ++counts.imported;
        break;
    case ImportOutcome::AlreadyThere:
        std::fprintf(out, "%s: already imported\n", path.c_str());
        ++counts.already;
        break;
    case ImportOutcome::Failed:
        // Printed as it is: unlike the two lines for good outcomes, the path is not put before it.
        std::fprintf(err, "%s\n", result.error.c_str());
        ++counts.failed;
        break;
    }
}

// The files of the paths given, in their order, and each path that names none told where
// it stands among them.
struct FilesToImport {
    std::vector<std::string> files;
    // The number is how many files had been found when the path failed. For "A.HIS missing B.HIS"
    // it is 1, so the problem is told after A.HIS and before B.HIS.
    std::vector<std::pair<std::size_t, std::string>> problems;  // before files[first], "PATH: why"
};

FilesToImport filesToImport(const std::vector<std::string>& operands) {
    FilesToImport found;
    for (const std::string& operand : operands) {
        std::string why;
        if (!filesOfPath(operand, found.files, why))
            found.problems.emplace_back(found.files.size(), operand + ": " + why);
    }
    return found;
}

// The problems of the paths that come before file `upTo`, each told once.
void tellPathProblems(const FilesToImport& found, std::size_t upTo, std::size_t& told, std::FILE* err, Counts& counts) {
    // told belongs to the caller and only moves forward, which keeps each problem to one line.
    // Stopping at the first later entry is enough, because the numbers never fall: files only
    // grows while they are noted.
    for (; told < found.problems.size() && found.problems[told].first <= upTo; ++told) {
        std::fprintf(err, "%s\n", found.problems[told].second.c_str());
        ++counts.failed;
    }
}

void checkAll(FleetEngine* engine, const FilesToImport& found, std::FILE* out, std::FILE* err, Counts& counts) {
    std::size_t told = 0;
    for (std::size_t i = 0; i < found.files.size(); ++i) {
        tellPathProblems(found, i, told, err, counts);
        checkOne(engine, found.files[i], out, err, counts);
    }
    // Problems noted after the last file carry files.size(), which the loop never reaches, so they
    // are told here. With no files at all, this call tells them all.
    tellPathProblems(found, found.files.size(), told, err, counts);
}

void importAll(ImportSession& session, const FilesToImport& found, std::FILE* out, std::FILE* err, Counts& counts) {
    std::size_t told = 0;
    // The results are told as they arrive. Placing the path problems among them counts on the
    // index rising from call to call; a later index coming early would bring its problems forward.
    importFilesInSession(session, found.files, utf8Of, [&](std::size_t i, const ImportResult& result) {
        tellPathProblems(found, i, told, err, counts);
        tellImported(found.files[i], result, out, err, counts);
    });
    tellPathProblems(found, found.files.size(), told, err, counts);
    // Skipped when no file was new, since the stored data the reports draw on has not grown.
    if (counts.imported > 0) session.engine->refreshReportStatistics();
}

// The database comes first: when it cannot be opened, no path is looked at and no totals are
// printed.
int importFiles(const CommandLine& cl, std::FILE* out, std::FILE* err) {
    const std::string target = fleetTarget(cl);
    ImportSession session;
    bool opened = true;
    std::string error;
    if (cl.fleet.dryRun) {
        // A dry run uses the session only to hold the engine and never calls openImportSession.
        session.engine = openForDryRun(target, err, opened);
        if (session.engine == nullptr && opened) return FleetNoDatabase;
    } else if (!openImportSession(target, currentRunInfo(programVersion()), session, error)) {
        std::fprintf(err, "vantolix: %s\n", error.c_str());
        return FleetNoDatabase;
    }
    Counts counts;
    const FilesToImport found = filesToImport(cl.operands);
    if (cl.fleet.dryRun) checkAll(session.engine.get(), found, out, err, counts);
    else importAll(session, found, out, err, counts);
    // The target itself is printed only in a dry run without an SQLite file. A PostgreSQL target
    // that fails to open has returned above, so its connection string is not shown here.
    std::fprintf(out, "%d %s, %d already imported, %d not imported (%s)\n", counts.imported,
                 cl.fleet.dryRun ? "would be imported" : "imported", counts.already, counts.failed,
                 session.engine != nullptr ? session.engine->targetName().c_str() : target.c_str());
    std::fflush(out);
    // One failure is enough for FleetFileFailed, even when other files went in. Files already
    // there are not failures.
    return counts.failed > 0 ? FleetFileFailed : FleetDone;
}

// Fills one report with --module and two without it, the modules first and the errors second. The
// first query that fails ends the gathering, with its reason in error.
bool gatherReports(FleetEngine& engine, const CommandLine& cl, std::vector<Report>& reports,
                   std::vector<HoursSeries>& series, std::string& error) {
    if (cl.fleet.moduleGiven) {
        reports.emplace_back();
        if (!moduleHistoryReport(engine, cl.fleet.moduleSerial, reports.back(), error)) return false;
    } else {
        reports.resize(2);
        if (!modulesReport(engine, reports[0], error) || !errorsReport(engine, reports[1], error)) return false;
    }
    // The hours are used by the HTML page alone, so other formats finish here without that query.
    // Without --module the serial passed is empty.
    return cl.format != ExportFormat::Html || hoursSeries(engine, cl.fleet.moduleSerial, series, error);
}

int showReports(const CommandLine& cl, std::FILE* out, std::FILE* err) {
    std::unique_ptr<FleetEngine> engine = openDatabase(fleetTarget(cl), err);
    if (engine == nullptr) return FleetNoDatabase;
    std::vector<Report> reports;
    std::vector<HoursSeries> series;
    std::string error;
    // A failed query ends with the same status as a database that cannot be opened, and nothing
    // has been written to out by then.
    if (!gatherReports(*engine, cl, reports, series, error)) {
        std::fprintf(err, "vantolix: %s: %s\n", engine->targetName().c_str(), error.c_str());
        return FleetNoDatabase;
    }
    std::string text;
    // resolveFormat has set the format to one that --fleet takes, Text when none was named, and
    // each has its case here.
    switch (cl.format) {
    case ExportFormat::Csv: text = reportsAsCsv(reports); break;
    case ExportFormat::JsonLines: text = reportsAsJsonLines(reports); break;
    case ExportFormat::Html: text = reportsAsHtml(reports, series); break;
    case ExportFormat::Text: text = reportsAsText(reports); break;
    }
    std::fwrite(text.data(), 1, text.size(), out);
    // fwrite may only fill the stream's buffer, so a full disk or a closed pipe can show up first
    // at the flush.
    if (std::fflush(out) != 0) {
        std::fprintf(err, "vantolix: standard output could not be written\n");
        return FleetFileFailed;
    }
    // The report, empty as it is, has been written by now; this adds the reason and the failing
    // status. With --module, gatherReports has made exactly one report, so reports[0] exists.
    if (cl.fleet.moduleGiven && reports[0].rows.empty()) {
        std::fprintf(err, "vantolix: no download of module %s in %s\n", cl.fleet.moduleSerial.c_str(),
                     engine->targetName().c_str());
        return FleetFileFailed;
    }
    return FleetDone;
}

}  // namespace

// Turns "VANTOLIX 6.00d" with its line break into the bare text that is handed to currentRunInfo
// for an import.
std::string programVersion() {
    std::string version = versionText();
    while (!version.empty() && version.back() == '\n') version.pop_back();
    return version;
}

// getenv gives null for a variable that is not set, so the fields can be null. home has to be
// filled before the last assignment, which uses it to find the settings file.
FleetEnvironment fleetEnvironmentNow() {
    FleetEnvironment env;
    env.vantolixDb = std::getenv("VANTOLIX_DB");
    env.xdgDataHome = std::getenv("XDG_DATA_HOME");
    env.home = std::getenv("HOME");
    env.setting = readFleetSetting(fleetSettingPath(std::getenv("XDG_CONFIG_HOME"), env.home));
    return env;
}

// Meant for Import and Fleet; any other action does no work and gets FleetNoDatabase.
int runFleetCommand(const CommandLine& cl, std::FILE* out, std::FILE* err) {
    switch (cl.action) {
    case CommandAction::Import: return importFiles(cl, out, err);
    case CommandAction::Fleet: return showReports(cl, out, err);
    default: return FleetNoDatabase;
    }
}
