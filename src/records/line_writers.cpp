// Formatting the header, summary and record lines of the download files.
#include "records/line_writers.h"

#include <string>
#include <string_view>

#include "records/conversions.h"
#include "records/record_layout.h"

namespace {

// The three kind 2 writers below share this loop and differ only in the ring they name and the
// next position they pass, which the newest-first walk starts from.
int writeKind2Records(const DownloadContents& d, TextWriter& out, Ring ring, int next) {
    int lines = 0;
    for (const Kind2Record& r : kind2RecordsNewestFirst(d.RecordBlock, ring, next)) {
        // The blanks before the first three commas hold the places of fields that only a summary
        // line fills, so total hours is field 3 in both kinds of line.
        writeFormat(out, " , , ,%1.3f,%u,%u,%u,%1.1f,%1.1f,%1.1f\n", hoursFromTwoSecondCount(r.hoursCount), r.errorCode,
                    r.stateCode, r.reading, kelvinCountToCelsius(r.secondTemperature),
                    kind2Coolant(d.coolantMode, r.coolant), voltsFromCount(r.volts));
        ++lines;
    }
    return lines;
}

// One header value as its line: a CR or LF inside it is written as a blank, so the value
// can never become two lines and move the lines after it.
void writeHeaderLine(TextWriter& out, std::string_view value) {
    // A view cannot be changed in place and need not end in a NUL, which the %s below relies on.
    std::string line(value);
    for (char& ch : line)
        if (ch == '\r' || ch == '\n') ch = ' ';
    writeFormat(out, "%s\n", line.c_str());
}

}  // namespace

void writeFileHeader(const DownloadContents& d, TextWriter& out) {
    writeHeaderLine(out, d.ownerName.view());
    writeHeaderLine(out, d.downloadDate.view());
    writeHeaderLine(out, d.heaterSerialEntry.view());
    writeHeaderLine(out, d.moduleSerialEntry.view());
}

SummaryHours writeSummaryLine(const DownloadContents& d, TextWriter& out) {
    const Kind2Totals t = kind2TotalsFrom(d.WordBlock);
    const std::uint8_t* h = d.HeaderBlock;
    SummaryHours hours;
    hours.flameHours = hoursFromTwoSecondCount(t.flameCount);
    hours.totalHours = hoursFromTwoSecondCount(t.totalCount);
    // Header bytes 0 to 3 fill fields 6 to 9: flame reading, second temperature, coolant and
    // voltage.
    writeFormat(out, "%u,%u,%1.3f,%1.3f,%u,%u,%u,%1.1f,%1.1f,%1.1f\n", t.word61, t.cycles, hours.flameHours,
                hours.totalHours, t.errorCode, t.stateCode, unsigned{h[0]}, kelvinCountToCelsius(h[1]),
                kind2Coolant(d.coolantMode, h[2]), voltsFromCount(h[3]));
    return hours;
}

int writeErrorRecords(const DownloadContents& d, TextWriter& out) {
    return writeKind2Records(d, out, ErrorRing, d.RecordBlock[RecordNextErrorAt]);
}

int writeStartRecords(const DownloadContents& d, TextWriter& out) {
    return writeKind2Records(d, out, StartRing, d.RecordBlock[RecordNextStartAt]);
}

// The old error ring is walked from the same next position as the error ring; the start ring has
// its own.
int writeOldErrorRecords(const DownloadContents& d, TextWriter& out) {
    return writeKind2Records(d, out, OldErrorRing, d.RecordBlock[RecordNextErrorAt]);
}

SummaryHours writeHistorySummary(const DownloadContents& d, TextWriter& out) {
    const HistoryTrailer t = historyTrailerFrom(d.HistoryBlock);
    const std::uint8_t* h = d.HeaderBlock;
    SummaryHours hours;
    hours.flameHours = hoursFromTenthSecondCount(t.flameCount);
    hours.totalHours = hoursFromTenthSecondCount(t.totalCount);
    // The header block gives one voltage here, so it fills both voltage fields, 9 and 10.
    const double volts = voltsFromCount(h[3]);
    // Stands in fields 4, 5 and 11 (code, state and extra), so the later fields keep the places
    // they have in a record line.
    const unsigned alwaysZero = 0;
    // %+05.1f writes the sign and pads with zeros to five characters: 7.5 becomes "+07.5". The
    // last field is hexadecimal, unlike the others.
    writeFormat(out, "%lu,%u,%1.6lf,%1.6lf,%03u,%03u,%03u,%1.1f,%+05.1f,%1.1f,%1.1f,%u,%1.6lf,%02u,%04u,%02X\n",
                static_cast<unsigned long>(t.count), t.cycles, hours.flameHours, hours.totalHours, alwaysZero,
                alwaysZero, unsigned{h[0]}, historySummarySecondTemperature(h[1]),
                coolantFromTable(historyCoolantTable, h[2]), volts, volts, alwaysZero,
                hoursFromTenthSecondCount(t.powerCount), static_cast<unsigned>(d.typeCode),
                static_cast<unsigned>(d.firmwareVersion), static_cast<unsigned>(d.modelBits));
    return hours;
}

int writeHistoryRecords(const DownloadContents& d, TextWriter& out) {
    int lines = 0;
    for (const HistoryRecord& r : historyRecordsNewestFirst(d.HistoryBlock)) {
        writeFormat(out, " , , ,%1.6lf,%03u,%03u,%03u,%1.1f,%+05.1f,%1.1f,%1.1f,%u,%1.6lf\n",
                    hoursFromTenthSecondCount(r.totalCount), r.code, r.state, r.flame,
                    historyRecordSecondTemperature(r.secondTemperature),
                    coolantFromTable(historyCoolantTable, r.coolant), voltsFromCount(r.firstVolts),
                    voltsFromCount(r.secondVolts), r.extra, hoursFromTenthSecondCount(r.powerCount));
        // Counts the records handed to the writer, whether or not the write succeeded.
        ++lines;
    }
    return lines;
}
