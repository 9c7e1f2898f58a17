// The summary of a download as one JSON object on one line: numbers bare, a value the
// file does not hold as null, every name as the viewer writes it. Texts must be UTF-8.
#pragma once
#include <string>

#include "records/download_summary.h"

std::string summaryJson(const DownloadSummary& s, const std::string& fileName);
