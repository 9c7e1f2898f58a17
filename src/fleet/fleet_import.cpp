// The statements of an import, and the rows built from the export's typed values.
#include "fleet/fleet_import.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <map>
#include <string_view>

#include "records/decoding.h"
#include "records/record_export.h"

namespace {

// Turns one read download file into parameter rows and writes them through the engine together
// with their parent row. startImportRun comes first, since the run id it yields goes into each
// download row. prepareDownload touches no database: it builds the record rows and the error
// counts in one pass and packs them into a PreparedDownload, which writePreparedDownload later
// hands to the engine in a single call. Values meet their columns by position alone, so a column
// list or INSERT text and the code that fills it must change together.
constexpr int FirstEventCode = 100;

const std::vector<std::string> RecordColumns = {
    "download_id",   "record_no",   "hours",     "hours_hms", "state",   "event_or_error", "code",         "is_error",
    "flame_reading", "flame_state", "coolant_c", "coolant_f", "voltage", "second_voltage", "switch_class",
};
const std::vector<std::string> ErrorColumns = {"download_id", "error_name", "occurrences"};

// Where each export column sits in a row.
int exportColumn(const char* name) {
    const std::vector<std::string>& names = exportColumnNames();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<int>(i);
    return -1;
}

// Positions are looked up by name, so a reordered export still fills the right fields. A name the
// export lacks becomes -1, which at() turns into empty text.
struct ExportColumns {
    int record = exportColumn("record"), hours = exportColumn("hours"), hms = exportColumn("hours_hms"),
        state = exportColumn("state"), event = exportColumn("event_or_error"), flame = exportColumn("flame_reading"),
        flameState = exportColumn("flame_state"), celsius = exportColumn("coolant_c"),
        fahrenheit = exportColumn("coolant_f"), voltage = exportColumn("voltage"),
        secondVoltage = exportColumn("second_voltage"), switchClass = exportColumn("switch");
};

std::string_view at(const ExportRowView& row, int column) {
    return column >= 0 && static_cast<std::size_t>(column) < row.text.size()
               ? row.text[static_cast<std::size_t>(column)]
               : std::string_view();
}

SqlValue realOf(std::string_view digits) { return digits.empty() ? sqlNull() : sqlDecimal(digits); }
// Empty text is null, not zero. The value starts at 0 because from_chars leaves it untouched when
// it finds no number or one that does not fit.
SqlValue integerOf(std::string_view digits) {
    long long value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return digits.empty() ? sqlNull() : sqlInteger(value);
}
SqlValue textOrNull(std::string_view text) { return text.empty() ? sqlNull() : sqlText(std::string(text)); }
SqlValue numberOrNull(const std::string& field) { return field.empty() ? sqlNull() : sqlReal(readNumber(field)); }

// Codes 1 to 99 are errors; 0, negative codes and everything from 100 up are not.
bool isErrorCode(int code) { return code > 0 && code < FirstEventCode; }

struct BuiltRows {
    std::vector<std::vector<SqlValue>> records;
    std::map<std::string, long long> errors;  // error name -> occurrences (the summary line not counted)
    // Equals the sum of the counts in the map: both grow together in buildRows.
    long long errorCount = 0;
};

// The names of one file in UTF-8, each converted once: a file repeats a few names many times.
class Utf8Names {
public:
    explicit Utf8Names(TextToUtf8 toUtf8) : toUtf8_(toUtf8) {}
    const std::string& of(std::string_view name) {
        // The transparent comparator std::less<> lets the map be searched by string_view, so a
        // name met before costs no new string.
        auto found = names_.find(name);
        if (found != names_.end()) return found->second;
        auto made = names_.emplace(std::string(name), toUtf8_(std::string(name)));
        return made.first->second;
    }

private:
    TextToUtf8 toUtf8_;
    std::map<std::string, std::string, std::less<>> names_;
};

// The first row the export yields is the summary line. It is stored like the others but never
// counts as an error. With codes 12, 12, 100, 7 in that order there are four rows, and the errors
// are the second (12) and the fourth (7), so errorCount is 2.
BuiltRows buildRows(const DownloadFileRead& file, TextToUtf8 toUtf8) {
    // Built on the first call and shared by later ones; the language makes this initialisation
    // safe when several reader threads arrive at once.
    static const ExportColumns c;
    BuiltRows built;
    Utf8Names names{toUtf8};
    built.records.reserve(static_cast<std::size_t>(std::max(0, file.table.lineCount)));
    forEachExportRow(file.fileName, file.table, file.kind, [&](const ExportRowView& row) {
        const int code = row.code;
        // An empty list means this is the summary row, so the test must come before the push_back
        // below.
        const bool error = !built.records.empty() && isErrorCode(code);
        // The reference stays valid while names.of() adds the state's name further down, because a
        // std::map does not move its elements on insertion.
        const std::string& event = names.of(at(row, c.event));
        if (error) {
            ++built.errors[event];
            ++built.errorCount;
        }
        // The values stand in the order of RecordColumns; a value added or moved here needs the
        // same change there.
        built.records.push_back({
            sqlNull(),  // the download's id, filled in once known
            integerOf(at(row, c.record)),
            realOf(at(row, c.hours)),
            sqlText(std::string(at(row, c.hms))),
            sqlText(names.of(at(row, c.state))),
            textOrNull(event),
            sqlInteger(code),
            sqlInteger(error ? 1 : 0),
            integerOf(at(row, c.flame)),
            textOrNull(at(row, c.flameState)),
            realOf(at(row, c.celsius)),
            realOf(at(row, c.fahrenheit)),
            realOf(at(row, c.voltage)),
            realOf(at(row, c.secondVoltage)),
            textOrNull(at(row, c.switchClass)),
        });
    });
    return built;
}

// The kind as the database keeps it: the extension of the file ("HIS").
std::string kindName(FileKind kind) { return extensionOf(kind); }

std::vector<SqlValue> downloadValues(long long runId, const DownloadFileRead& f, const BuiltRows& built,
                                     const std::string& host, TextToUtf8 toUtf8) {
    const FileHeader& h = f.header;
    // One value for each of ?1 to ?20 in InsertDownload, in that order. The date goes in twice, as
    // written and in ISO form, the latter null when isoDateOf cannot read it. The record count
    // leaves out the summary row.
    return {
        sqlInteger(runId),
        sqlText(f.sha256),
        sqlText(host),
        sqlText(toUtf8(f.folder)),
        sqlText(toUtf8(f.fileName)),
        sqlInteger(f.size),
        sqlText(f.modified),
        sqlText(toUtf8(h.moduleSerial)),
        sqlText(kindName(f.kind)),
        sqlText(toUtf8(h.owner)),
        sqlText(toUtf8(h.heaterSerial)),
        sqlText(toUtf8(h.downloadDate)),
        textOrNull(isoDateOf(h.downloadDate)),
        h.totalCycles.empty() ? sqlNull() : sqlInteger(std::strtoll(h.totalCycles.c_str(), nullptr, 10)),
        numberOrNull(h.flameHours),
        numberOrNull(h.totalHours),
        numberOrNull(h.powerHours),
        textOrNull(h.firmwareVersion),
        sqlInteger(static_cast<long long>(built.records.size()) - 1),
        sqlInteger(built.errorCount),
    };
}

// When the hash is there already, DO NOTHING inserts nothing and RETURNING gives no row, so a file
// added by another connection after the downloadKnown check does not end in a constraint error.
constexpr const char* InsertDownload =
    "INSERT INTO download (import_run_id, sha256, source_host, source_folder, file_name, file_size, "
    "file_modified, module_serial, file_kind, owner, heater_serial, download_date_text, download_date, "
    "total_cycles, flame_hours, total_hours, power_hours, firmware_version, record_count, error_count) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20) "
    "ON CONFLICT (sha256) DO NOTHING RETURNING id";

// One row for each distinct error name, in the order of ErrorColumns, with the download's id left
// null as in the record rows.
std::vector<std::vector<SqlValue>> errorRows(const BuiltRows& built) {
    std::vector<std::vector<SqlValue>> rows;
    for (const auto& [name, count] : built.errors) rows.push_back({sqlNull(), sqlText(name), sqlInteger(count)});
    return rows;
}

// Checks the length first, so it may be asked about a place beyond the end. The casts are needed
// because isdigit is undefined for negative char values.
bool twoDigits(const std::string& s, std::size_t at) {
    return at + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[at])) &&
           std::isdigit(static_cast<unsigned char>(s[at + 1]));
}

}  // namespace

// The run's row is committed on its own, before any file, so a file that fails later does not take
// it away. runId is set only on success.
bool startImportRun(FleetEngine& engine, const ImportRunInfo& info, long long& runId, std::string& error) {
    SqlRows ids;
    if (!engine.beginWrite(error)) return false;
    if (!engine.execute("INSERT INTO import_run (started_at, host, user_name, program_version) "
                        "VALUES (?1, ?2, ?3, ?4) RETURNING id",
                        {sqlText(info.startedAt), sqlText(info.host), sqlText(info.user), sqlText(info.programVersion)},
                        &ids, error) ||
        ids.empty() || !engine.commit(error)) {
        engine.rollback();
        return false;
    }
    runId = std::strtoll(ids[0][0].text.c_str(), nullptr, 10);
    return true;
}

// False means the query failed and known is unchanged; an unknown hash is a success with known
// false.
bool downloadKnown(FleetEngine& engine, const std::string& sha256, bool& known, std::string& error) {
    SqlRows rows;
    if (!engine.execute("SELECT 1 FROM download WHERE sha256 = ?1", {sqlText(sha256)}, &rows, error)) return false;
    known = !rows.empty();
    return true;
}

PreparedDownload prepareDownload(long long runId, const std::string& host, const DownloadFileRead& file,
                                 TextToUtf8 toUtf8) {
    BuiltRows built = buildRows(file, toUtf8);
    PreparedDownload prepared;
    prepared.sha256 = file.sha256;
    // Counted before the rows are moved out below, after which built.records can no longer be
    // relied on. The error map is not moved, so errorRows can still read it.
    prepared.records = static_cast<int>(built.records.size()) - 1;
    prepared.write.insertParent = InsertDownload;
    prepared.write.parent = downloadValues(runId, file, built, host, toUtf8);
    prepared.write.children.push_back({"download_record", RecordColumns, std::move(built.records)});
    prepared.write.children.push_back({"download_error", ErrorColumns, errorRows(built)});
    return prepared;
}

ImportResult writePreparedDownload(FleetEngine& engine, PreparedDownload& prepared) {
    ImportResult result;
    bool known = false;
    // A failed look-up returns the result as it was made, whose outcome is Failed by default, with
    // the reason in error.
    if (!downloadKnown(engine, prepared.sha256, known, result.error)) return result;
    // The look-up spares a known file the whole write; the conflict clause in InsertDownload still
    // decides when two writers bring the same bytes.
    ParentWritten written =
        known ? ParentWritten::AlreadyThere : engine.writeWithChildren(prepared.write, result.error);
    switch (written) {
    case ParentWritten::Written:
        result.outcome = ImportOutcome::Imported;
        result.records = prepared.records;
        break;
    case ParentWritten::AlreadyThere: result.outcome = ImportOutcome::AlreadyThere; break;
    case ParentWritten::Failed: result.outcome = ImportOutcome::Failed; break;
    }
    return result;
}

std::string isoDateOf(const std::string& written) {
    const std::string& s = written;
    // The length test comes before the slashes are indexed, and || stops at the first failure, so
    // short text is never read past its end.
    if (!twoDigits(s, 0) || s.size() < 8 || s[2] != '/' || !twoDigits(s, 3) || s[5] != '/' || !twoDigits(s, 6))
        return "";
    std::string year;
    // Two-digit years turn at 70 by their first digit: "03/07/69" gives 2069-03-07 and "03/07/70"
    // gives 1970-03-07.
    if (s.size() == 8) year = (s[6] < '7' ? "20" : "19") + s.substr(6, 2);
    else if (s.size() == 10 && twoDigits(s, 8)) year = s.substr(6, 4);
    else return "";
    int month = std::atoi(s.substr(0, 2).c_str()), day = std::atoi(s.substr(3, 2).c_str());
    if (month < 1 || month > 12 || day < 1 || day > 31) return "";
    return year + "-" + s.substr(0, 2) + "-" + s.substr(3, 2);
}
