// The lines of a download file: four header lines from the dialogue, the summary line and
// the record lines, converted to engineering values. Every line ends in LF, which the
// text writer stores as CR LF. A failed write leaves the writer failed; the caller finds
// that out when it commits the file.
#pragma once
#include "platform/text_file.h"
#include "records/download_contents.h"

// The summary line's flame hours (field 2) and total hours (field 3), unrounded.
struct SummaryHours {
    double flameHours = 0.0;
    double totalHours = 0.0;
};

void writeFileHeader(const DownloadContents& d, TextWriter& out);
// Kind 2 summary line (.ERR, .STR, .OLD).
SummaryHours writeSummaryLine(const DownloadContents& d, TextWriter& out);
// Record lines; each gives back the number of lines written.
int writeErrorRecords(const DownloadContents& d, TextWriter& out);
int writeStartRecords(const DownloadContents& d, TextWriter& out);
int writeOldErrorRecords(const DownloadContents& d, TextWriter& out);
SummaryHours writeHistorySummary(const DownloadContents& d, TextWriter& out);
int writeHistoryRecords(const DownloadContents& d, TextWriter& out);
