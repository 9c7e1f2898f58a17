// The fleet reports written out: aligned text columns, CSV (RFC 4180, a header row each
// table, tables parted by an empty line) and JSON Lines as --export writes them (each
// object naming its report), or one self-contained HTML page with inline CSS and SVG
// charts, every value escaped and no script.
#pragma once
#include <string>
#include <vector>

#include "fleet/fleet_reports.h"

std::string reportsAsText(const std::vector<Report>& reports);
std::string reportsAsCsv(const std::vector<Report>& reports);
std::string reportsAsJsonLines(const std::vector<Report>& reports);
std::string reportsAsHtml(const std::vector<Report>& reports, const std::vector<HoursSeries>& series);
