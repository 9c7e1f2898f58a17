// What a download says about its heater, at a glance: the header facts, how many records
// it holds over which hours, every error with its count and its last occurrence, the
// event or state counts, the coolant and voltage readings with their extremes, and the
// points the charts draw. Built from the lines the viewer reads, with its decoding
// tables, so every name and number agrees with the viewer's rows.
#pragma once
#include <string>
#include <vector>

#include "records/file_header.h"
#include "records/file_kind.h"

// Minimum, mean and maximum of one reading over the records that hold it, with the total
// hours at which the minimum and the maximum were first recorded. count 0: no record
// holds the reading (the figures are 0 and stand for "missing").
struct ReadingFigures {
    int count = 0;
    double minimum = 0.0;
    double mean = 0.0;
    double maximum = 0.0;
    double minimumHours = 0.0;
    double maximumHours = 0.0;
};

// One error, event or state: its name as the viewer writes it (trimmed), its code, how
// often it occurs and the highest total hours at which it does.
struct CodeCount {
    std::string name;
    int code = 0;
    int count = 0;
    double lastHours = 0.0;
};

// One readable record as the charts draw it.
struct RecordPoint {
    double hours = 0.0;
    bool hasCoolant = false;
    double coolantCelsius = 0.0;
    bool hasVoltage = false;
    double voltage = 0.0;
    bool isError = false;
};

struct DownloadSummary {
    FileKind fileKind = FileKind::None;
    FileHeader header;        // owner, serials, date, totals, model and voltage
    int recordCount = 0;      // readable record lines (line 6 on)
    int unreadableLines = 0;  // record lines without the fields of their kind
    double firstHours = 0.0;  // the span of the records' total hours
    double lastHours = 0.0;
    std::vector<CodeCount> errors;  // most frequent first, then by code
    std::vector<CodeCount> events;  // history files: the six events always, then others seen
    std::vector<CodeCount> states;  // error, start and old error files: the states seen, by code
    ReadingFigures coolantCelsius;
    ReadingFigures coolantFahrenheit;
    ReadingFigures inputVoltage;   // history files: the first input voltage (FI)
    ReadingFigures secondVoltage;  // history files: the second input voltage (IN)
    bool hasFlameClasses = false;  // history files: flame readings classed by the model's limits
    int flameGood = 0;
    int flameFair = 0;
    int flameOver = 0;
    std::vector<RecordPoint> points;  // the readable records, in file order
};

// The summary of a download file's lines (as loadFileLines reads them) of that kind.
DownloadSummary summarizeDownload(const LineTable& table, FileKind kind);

// "ERROR FILE", "START FILE", "OLD ERROR FILE" or "HISTORY FILE".
const char* downloadKindTitle(FileKind kind);
