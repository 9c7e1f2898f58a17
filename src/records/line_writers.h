// The lines of a download file: four header lines from the dialogue, the summary line and
// the record lines, converted to engineering values. Every line ends in LF, which the
// text writer stores as CR LF. A failed write leaves the writer failed; the caller finds
// that out when it commits the file.
#pragma once
#include <cstddef>

#include "platform/text_file.h"
#include "records/download_contents.h"

// The lines of a file: the four header lines (owner, download date, heater serial, module
// serial), the summary line, then one line a record.
constexpr int SummaryLineNumber = 5;

// The comma-separated fields of the summary and record lines, counted from 0, as the
// writers below put them. A record line leaves the first three empty; a kind 2 line ends
// after LineFieldVoltage, a history record line after LineFieldPowerHours.
enum LineField : std::size_t {
    LineFieldFirst = 0,       // summary: kind 2 word 61, or the history record count
    LineFieldCycles = 1,      // summary: switch-on cycles
    LineFieldFlameHours = 2,  // summary: hours with a flame
    LineFieldTotalHours = 3,
    LineFieldCode = 4,  // the error code (kind 2) or event code (history)
    LineFieldState = 5,
    LineFieldFlame = 6,  // the flame reading
    LineFieldSecondTemperature = 7,
    LineFieldCoolant = 8,  // coolant temperature, degrees Celsius
    LineFieldVoltage = 9,
    LineFieldSecondVoltage = 10,  // history only from here on
    LineFieldExtra = 11,
    LineFieldPowerHours = 12,
    LineFieldTypeCode = 13,  // history summary only from here on
    LineFieldFirmware = 14,
    LineFieldConfiguration = 15,  // the module's configuration byte, two hex digits
};
constexpr std::size_t Kind2LineFields = LineFieldVoltage + 1;
constexpr std::size_t HistorySummaryFields = LineFieldConfiguration + 1;

// The summary line's flame hours and total hours, unrounded.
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
