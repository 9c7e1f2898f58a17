// The summary of a download as text: the printout's header block, the counts and
// readings, and both charts in plain characters, 80 columns wide. PRINTOUT.TXT and
// --summary get the same text.
#pragma once
#include <string>
#include <vector>

#include "platform/text_file.h"
#include "records/download_summary.h"

// The lines after the header block, without their line ends.
std::vector<std::string> summaryBodyLines(const DownloadSummary& s, const std::string& fileName);
// The whole page: header block, body, form feed.
void printSummaryPage(TextWriter& out, const DownloadSummary& s, const std::string& fileName);
