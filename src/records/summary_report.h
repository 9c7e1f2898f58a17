// The report to hand over: one self-contained HTML page (inline style and SVG charts, no
// script, nothing fetched) with, for each download, its header facts, the summary tables,
// the coolant and voltage charts with the error records marked, and the savings estimate
// of that heater. Readable on a phone, printable on A4 and Letter, one file a page.
#pragma once
#include <string>
#include <vector>

#include "records/download_summary.h"
#include "records/savings_inputs.h"

struct ReportedFile {
    std::string fileName;
    DownloadSummary summary;  // its texts in UTF-8
};

// `inputs` as the configuration holds them; currency '?' means none were ever given,
// and the page says so instead of an estimate.
std::string reportHtml(const std::vector<ReportedFile>& files, const SavingsInputs& inputs);

// The text with &, <, >, " and ' written as character references.
std::string htmlEscaped(const std::string& text);
