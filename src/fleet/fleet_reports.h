// The questions a service manager asks of the fleet database, answered by the same SQL on
// every engine: the modules, the errors across the fleet, one module over time, and each
// module's hours over its downloads. A download is counted by its .ERR, .OLD or .HIS file
// (a kind 2 download's .STR file is its companion); error figures are those of each
// module's last download, the records its module holds now.
#pragma once
#include <string>
#include <vector>

#include "fleet/fleet_engine.h"

struct ReportColumn {
    std::string name;
    bool number = false;  // right-aligned; an empty value is null in JSON
};

struct Report {
    std::string name;  // "modules", "errors", "module"
    std::string title;
    std::vector<ReportColumn> columns;
    std::vector<std::vector<std::string>> rows;
};

// One module's hours at each of its downloads, oldest first.
struct HoursSeries {
    std::string moduleSerial;
    std::vector<std::string> dates;
    std::vector<double> totalHours;
    std::vector<double> flameHours;
};

bool modulesReport(FleetEngine& engine, Report& report, std::string& error);
bool errorsReport(FleetEngine& engine, Report& report, std::string& error);
bool moduleHistoryReport(FleetEngine& engine, const std::string& moduleSerial, Report& report, std::string& error);
// Every module's series, or one module's when `moduleSerial` is not empty.
bool hoursSeries(FleetEngine& engine, const std::string& moduleSerial, std::vector<HoursSeries>& series,
                 std::string& error);
