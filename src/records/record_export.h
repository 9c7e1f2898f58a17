// Download files for other programs: a file's records as rows of named columns, written as CSV (RFC 4180)
// or as JSON Lines.
#pragma once
#include <string>
#include <vector>

#include "records/file_header.h"
#include "records/file_kind.h"

// One value of a row; a number is written without quotes in JSON, an empty one as null.
struct ExportValue {
    std::string text;
    bool number = false;
};
using ExportRow = std::vector<ExportValue>;

// The column names, in the order of every row.
const std::vector<std::string>& exportColumnNames();

// The rows of a checked download file: the summary line as record 0 (the module's state
// at download time), then the records, newest first, numbered from 1. Texts are the
// file's own bytes; `fileName` fills the file column.
// `codes`, when given, gets each row's event or error code (as the viewer decodes it).
std::vector<ExportRow> exportRows(const std::string& fileName, const LineTable& table, FileKind kind,
                                  std::vector<int>* codes = nullptr);

// One CSV line with its CR LF: fields holding a comma, a quote, CR or LF are quoted, and
// their quotes doubled.
std::string csvLine(const std::vector<std::string>& fields);
// The row's texts as one CSV line, appended to `out`.
void appendCsvLine(std::string& out, const ExportRow& row);
// A JSON string: quotes, backslashes and control bytes escaped; the text must be UTF-8.
void appendJsonString(std::string& out, const std::string& value);
// One JSON object on one line, LF ended; texts must be UTF-8.
std::string jsonLine(const std::vector<std::string>& names, const ExportRow& row);
