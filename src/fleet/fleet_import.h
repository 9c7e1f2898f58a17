// Download files into the fleet database: one transaction a file, known by the SHA-256 of
// its bytes so that none is taken twice, and none taken in part.
#pragma once
#include <string>

#include "fleet/download_reading.h"
#include "fleet/fleet_engine.h"

// Texts of a download file are code page 437; the database holds UTF-8.
using TextToUtf8 = std::string (*)(const std::string& bytes);

// Who imports: one row of import_run for the whole run.
struct ImportRunInfo {
    std::string startedAt;  // UTC, "YYYY-MM-DD HH:MM:SS"
    std::string host;
    std::string user;
    std::string programVersion;
};

bool startImportRun(FleetEngine& engine, const ImportRunInfo& info, long long& runId, std::string& error);

enum class ImportOutcome { Imported, AlreadyThere, Failed };

struct ImportResult {
    ImportOutcome outcome = ImportOutcome::Failed;
    int records = 0;    // the record lines, the summary line not counted
    std::string error;  // Failed: why (the database's reason)
};

// One file read and checked, in one transaction: the download, its records and its
// error counts, or nothing at all. In two steps, so that the next file can be made ready
// while one is written: its rows, and their write. `host` is the import run's, the machine
// the file was found on.
struct PreparedDownload {
    std::string sha256;
    ParentWrite write;
    int records = 0;
};
PreparedDownload prepareDownload(long long runId, const std::string& host, const DownloadFileRead& file,
                                 TextToUtf8 toUtf8);
ImportResult writePreparedDownload(FleetEngine& engine, PreparedDownload& prepared);

// True when a file of those bytes is in the database already.
bool downloadKnown(FleetEngine& engine, const std::string& sha256, bool& known, std::string& error);

// "MM/DD/YY" or "MM/DD/YYYY" (as the download dialogue writes today's date) as
// "YYYY-MM-DD"; years 00-69 are 2000-2069, 70-99 are 1970-1999. Empty for any other text.
std::string isoDateOf(const std::string& written);
