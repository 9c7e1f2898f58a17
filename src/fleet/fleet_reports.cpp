// The reports' SQL, kept here and nowhere else, and the rows it gives made into tables.
#include "fleet/fleet_reports.h"

#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

// Downloads as the reports count them, each module's numbered from its last one.
constexpr const char* CountedDownloads = R"(
WITH counted AS (
    SELECT id, module_serial, file_kind, owner, heater_serial, download_date_text, download_date,
           total_cycles, total_hours, flame_hours, error_count,
           ROW_NUMBER() OVER (PARTITION BY module_serial ORDER BY COALESCE(download_date, ''), id) AS from_first,
           ROW_NUMBER() OVER (PARTITION BY module_serial ORDER BY COALESCE(download_date, '') DESC, id DESC) AS from_last,
           COUNT(*) OVER (PARTITION BY module_serial) AS downloads
    FROM download
    WHERE file_kind <> 'STR'
),
last_errors AS (
    SELECT c.module_serial, e.error_name, e.occurrences,
           ROW_NUMBER() OVER (PARTITION BY c.module_serial ORDER BY e.occurrences DESC, e.error_name) AS place
    FROM counted c JOIN download_error e ON e.download_id = c.id
    WHERE c.from_last = 1
))";

// Row l is a module's last download and f its first; with a single download both are the same row.
// COALESCE makes an undated download sort as the oldest, and id settles equal dates. The LEFT JOIN
// keeps modules whose last download has no errors, with a null error name. Place 1 is the error
// with the most occurrences, the first by name on a tie. The selected columns must keep the order
// of the list in modulesReport.
const std::string ModulesSql = std::string(CountedDownloads) + R"(
SELECT l.module_serial, l.file_kind, l.owner, l.heater_serial, l.downloads, f.download_date_text,
       l.download_date_text, l.total_hours, l.flame_hours, l.error_count, t.error_name
FROM counted l
JOIN counted f ON f.module_serial = l.module_serial AND f.from_first = 1
LEFT JOIN last_errors t ON t.module_serial = l.module_serial AND t.place = 1
WHERE l.from_last = 1
ORDER BY l.module_serial)";

// The key of download_error allows an error name once per download, and last_errors takes one
// download per module, so COUNT(*) counts modules. An error seen 3 times in one module and 5 in
// another gives modules 2, occurrences 8.
const std::string ErrorsSql = std::string(CountedDownloads) + R"(
SELECT error_name, COUNT(*) AS modules, SUM(occurrences) AS occurrences
FROM last_errors
GROUP BY error_name
ORDER BY SUM(occurrences) DESC, error_name)";

constexpr const char* ModuleDownloadsSql = R"(
SELECT id, download_date_text, total_hours, flame_hours, total_cycles, error_count
FROM download
WHERE module_serial = ?1 AND file_kind <> 'STR'
ORDER BY COALESCE(download_date, ''), id)";

// The serial and file kind conditions match those of ModuleDownloadsSql, because
// moduleHistoryReport finds the row for each error by its download id. Change them together.
constexpr const char* ModuleErrorsSql = R"(
SELECT e.download_id, e.error_name, e.occurrences
FROM download_error e JOIN download d ON d.id = e.download_id
WHERE d.module_serial = ?1 AND d.file_kind <> 'STR'
ORDER BY e.error_name)";

// An empty parameter selects every module. Sorting by serial first keeps a module's rows together,
// which hoursSeries relies on to group them.
constexpr const char* SeriesSql = R"(
SELECT module_serial, download_date_text, total_hours, flame_hours
FROM download
WHERE file_kind <> 'STR' AND (CAST(?1 AS TEXT) = '' OR module_serial = ?1)
ORDER BY module_serial, COALESCE(download_date, ''), id)";

// Hours as every engine shows them alike: three decimals.
std::string hoursText(const SqlCell& cell) {
    // A null stays empty instead of becoming 0.000, so unknown hours do not look like a reading of
    // zero.
    if (cell.null) return "";
    char text[48];
    std::snprintf(text, sizeof text, "%.3f", std::strtod(cell.text.c_str(), nullptr));
    return text;
}

std::string plain(const SqlCell& cell) { return cell.null ? "" : cell.text; }

using CellFormat = std::string (*)(const SqlCell&);

// One report column: its heading, whether it holds numbers, and how a cell becomes text. Its place
// in the list ties it to the same place in the SELECT.
struct ColumnDef {
    const char* name;
    bool number;
    CellFormat format;
};

// Appends to the report, so the caller sets name and title and clears the rest first. Columns are
// added only after the query succeeds; on failure the report keeps just its name and title.
bool tableOf(FleetEngine& engine, const std::string& sql, const std::vector<SqlValue>& params,
             const std::vector<ColumnDef>& defs, Report& report, std::string& error) {
    SqlRows rows;
    if (!engine.execute(sql, params, &rows, error)) return false;
    for (const ColumnDef& def : defs) report.columns.push_back({def.name, def.number});
    for (const SqlRow& row : rows) {
        std::vector<std::string> cells;
        // Stops at the shorter of the two lists, so neither is read past its end.
        for (std::size_t i = 0; i < defs.size() && i < row.size(); ++i) cells.push_back(defs[i].format(row[i]));
        report.rows.push_back(std::move(cells));
    }
    return true;
}

}  // namespace

bool modulesReport(FleetEngine& engine, Report& report, std::string& error) {
    report = Report{"modules", "Modules", {}, {}};
    return tableOf(engine, ModulesSql, {},
                   {{"module_serial", false, plain},
                    {"kind", false, plain},
                    {"owner", false, plain},
                    {"heater_serial", false, plain},
                    {"downloads", true, plain},
                    {"first_download", false, plain},
                    {"last_download", false, plain},
                    {"total_hours", true, hoursText},
                    {"flame_hours", true, hoursText},
                    {"errors", true, plain},
                    {"most_frequent_error", false, plain}},
                   report, error);
}

bool errorsReport(FleetEngine& engine, Report& report, std::string& error) {
    report = Report{"errors", "Errors across the fleet (each module's last download)", {}, {}};
    return tableOf(engine, ErrorsSql, {},
                   {{"error", false, plain}, {"modules", true, plain}, {"occurrences", true, plain}}, report, error);
}

// Turns the error rows sideways: each download is a row and each error name a column after the
// five fixed ones. For the names "A" and "B" the columns are 5 and 6, and a download with only "B"
// 4 times ends in "0", "4".
bool moduleHistoryReport(FleetEngine& engine, const std::string& serial, Report& report, std::string& error) {
    report = Report{"module", "Module " + serial + " over time", {}, {}};
    SqlRows downloads, errors;
    if (!engine.execute(ModuleDownloadsSql, {sqlText(serial)}, &downloads, error) ||
        !engine.execute(ModuleErrorsSql, {sqlText(serial)}, &errors, error))
        return false;
    std::map<std::string, std::size_t> errorColumn;  // error name -> its column, in name order
    // Only gathers the distinct names; the 0 is a placeholder until the loop below numbers them in
    // the map's order.
    for (const SqlRow& e : errors) errorColumn.emplace(e[1].text, 0);
    report.columns = {
        {"download_date", false}, {"total_hours", true}, {"flame_hours", true}, {"cycles", true}, {"errors", true}};
    for (auto& [name, column] : errorColumn) {
        column = report.columns.size();
        report.columns.push_back({name, true});
    }
    std::map<std::string, std::size_t> rowOfDownload;
    for (const SqlRow& d : downloads) {
        rowOfDownload[d[0].text] = report.rows.size();
        std::vector<std::string> row = {plain(d[1]), hoursText(d[2]), hoursText(d[3]), plain(d[4]), plain(d[5])};
        // Must follow the making of all error columns, since their number sets the width. An error
        // a download does not have stays "0".
        row.resize(report.columns.size(), "0");
        report.rows.push_back(std::move(row));
    }
    // Both maps were filled from these same query results, the first by download id and the second
    // by error name.
    for (const SqlRow& e : errors) report.rows[rowOfDownload[e[0].text]][errorColumn[e[1].text]] = e[2].text;
    return true;
}

// Appends to series without clearing it, so a caller wanting only this answer passes an empty
// vector.
bool hoursSeries(FleetEngine& engine, const std::string& serial, std::vector<HoursSeries>& series, std::string& error) {
    SqlRows rows;
    if (!engine.execute(SeriesSql, {sqlText(serial)}, &rows, error)) return false;
    for (const SqlRow& row : rows) {
        // A change of serial starts a new series. Comparing with the last one is enough because
        // the rows arrive sorted by serial.
        if (series.empty() || series.back().moduleSerial != row[0].text) series.push_back({row[0].text, {}, {}, {}});
        HoursSeries& s = series.back();
        s.dates.push_back(plain(row[1]));
        s.totalHours.push_back(std::strtod(row[2].text.c_str(), nullptr));
        s.flameHours.push_back(std::strtod(row[3].text.c_str(), nullptr));
    }
    return true;
}
