// Download files for other programs: a file's records as rows of named columns, written as CSV (RFC 4180)
// or as JSON Lines.
#pragma once
#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "records/file_header.h"
#include "records/file_kind.h"

// One value of a row; a number is written without quotes in JSON, an empty one as null.
struct ExportValue {
    std::string text;
    bool number = false;
};
using ExportRow = std::vector<ExportValue>;

constexpr std::size_t ExportColumnCount = 17;

// One row as views into the file's lines and the reader's texts, valid while it is handed
// over; `code` is the row's event or error code (as the viewer decodes it).
struct ExportRowView {
    std::array<std::string_view, ExportColumnCount> text;
    int code = 0;
};

// The column names, in the order of every row.
const std::vector<std::string>& exportColumnNames();

// The rows of a checked download file: the summary line as record 0 (the module's state
// at download time), then the records, newest first, numbered from 1. Texts are the
// file's own bytes; `fileName` fills the file column.
// `codes`, when given, gets each row's event or error code (as the viewer decodes it).
std::vector<ExportRow> exportRows(const std::string& fileName, const LineTable& table, FileKind kind,
                                  std::vector<int>* codes = nullptr);

// The same rows one at a time, nothing made per field.
void forEachExportRow(const std::string& fileName, const LineTable& table, FileKind kind,
                      const std::function<void(const ExportRowView&)>& take);
// A text of the file's own, or a name, in the character set the rows go out in.
using TextConversion = std::string (*)(std::string_view);
// The same rows of a file's entries (readDownloadEntries) appended to `out`: CSV lines
// (CR LF), or JSON Lines when `jsonLines`; every text converted by `convert` when given.
void appendExportLines(std::string& out, const std::string& fileName, const std::vector<LineEntry>& entries,
                       FileKind kind, bool jsonLines, TextConversion convert = nullptr);

// One CSV line with its CR LF: fields holding a comma, a quote, CR or LF are quoted, and
// their quotes doubled.
std::string csvLine(const std::vector<std::string>& fields);
// The row's texts as one CSV line, appended to `out`.
void appendCsvLine(std::string& out, const ExportRow& row);
// A JSON string: quotes, backslashes and control bytes escaped; the text must be UTF-8.
void appendJsonString(std::string& out, std::string_view value);
// One JSON object on one line, LF ended; texts must be UTF-8.
std::string jsonLine(const std::vector<std::string>& names, const ExportRow& row);
