// VANTOLIX.IND rebuilt from the download files of the current folder: one line per
// accepted file, in the order the folder lists them, taken from the file's first five
// lines; the summary lines give the fleet's flame and total hours on the same pass.
#include "index/index_rebuild.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "index/index_table.h"
#include "platform/folder_ops.h"
#include "platform/text_file.h"
#include "shell/screen_frame.h"

namespace {

constexpr const char* PlaceholderSerial = "CXXXXX";   // the serial prompt's placeholder
constexpr std::size_t HeaderLineChars = 119;
constexpr std::size_t HeaderBufferBytes = 512;
constexpr std::size_t SerialChars = 8;
constexpr std::size_t FlameHoursValue = 2;             // values of the summary line, from 0
constexpr std::size_t TotalHoursValue = 3;

struct IndexedExtension {
    const char* extension;
    const char* kind;   // nullptr: the extension as found in the name
};

constexpr IndexedExtension IndexedExtensions[] = {
    {"ERR", "E/S"}, {"HIS", nullptr}, {"OLD", nullptr}, {"SML", nullptr},
};

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

void showStatusKeepingWindow(Console& c, const char* text, int kind) {
    WindowSave at;
    saveWindow(c, at);
    showStatus(c, text, kind);
    restoreWindow(c, at);
}

// The kind a file of this extension is indexed under; false for files not indexed
// (start files are stood for by their error file).
bool kindForExtension(const std::string& extension, std::string& kind) {
    for (const IndexedExtension& entry : IndexedExtensions) {
        if (equalIgnoringCase(extension, entry.extension)) {
            kind = entry.kind ? entry.kind : extension;
            return true;
        }
    }
    return false;
}

// A listed name worth opening: base name and kind. A base name longer than a module
// serial is left out: the viewer opens a file by serial and extension, so a cut name
// would lead to another file or to none.
bool acceptName(const std::string& name, std::string& base, std::string& kind) {
    if (name.empty() || std::toupper(static_cast<unsigned char>(name[0])) != 'C') return false;
    // A line end in a name has no place in a line of the index (nor can a serial hold one).
    if (name.find_first_of("\r\n") != std::string::npos) return false;
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    base = name.substr(0, dot);
    if (base.size() > SerialChars || equalIgnoringCase(base, PlaceholderSerial)) return false;
    return kindForExtension(name.substr(dot + 1), kind);
}

// One header line of at most 119 characters; the rest of a longer line is passed over,
// so it cannot stand in for the next field. False at end of file.
bool readHeaderLine(TextReader& reader, std::string& line) {
    if (!readTextChunk(reader, line, HeaderLineChars)) return false;
    if (line.back() != '\n') {
        std::string rest;
        while (readTextChunk(reader, rest, HeaderLineChars) && rest.back() != '\n') {
        }
    }
    stripLineEnd(line);
    return true;
}

// The number a value begins with, as a C reader takes it; 0 when there is none.
double leadingNumber(std::string_view value) {
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.front()))) value.remove_prefix(1);
    // One sign at most: the reader takes "+5" but not "+-5".
    if (!value.empty() && value.front() == '+') {
        value.remove_prefix(1);
        if (!value.empty() && value.front() == '-') return 0.0;
    }
    double number = 0.0;
    auto result = std::from_chars(value.data(), value.data() + value.size(), number);
    if (result.ec != std::errc() || !std::isfinite(number)) return 0.0;
    return number;
}

std::vector<std::string_view> splitValues(std::string_view line) {
    std::vector<std::string_view> values;
    std::size_t from = 0;
    while (from <= line.size()) {
        std::size_t comma = line.find(',', from);
        if (comma == std::string_view::npos) comma = line.size();
        if (comma > from) values.push_back(line.substr(from, comma - from));
        from = comma + 1;
    }
    return values;
}

// A summary line without both hour values adds nothing: half a reading is no reading.
// Nor does a file whose hours would carry a sum past the largest number (a damaged file):
// the fleet's figures stay finite.
void addSummaryHours(ProgramState& ps, const std::string& line) {
    std::vector<std::string_view> values = splitValues(line);
    if (values.size() <= TotalHoursValue) return;
    double flame = ps.fleetFlameHours + leadingNumber(values[FlameHoursValue]);
    double total = ps.fleetTotalHours + leadingNumber(values[TotalHoursValue]);
    if (!std::isfinite(flame) || !std::isfinite(total)) return;
    ps.fleetFlameHours = flame;
    ps.fleetTotalHours = total;
}

// Only the first lines are read, so a small buffer spares copying the rest of the file.
// The buffer is the caller's, as stdio would otherwise look the file up again to size one.
bool openDownloadFile(TextReader& reader, const std::string& name, char (&buffer)[HeaderBufferBytes]) {
    if (!openTextReader(reader, name)) return false;
    std::setvbuf(reader.file, buffer, _IOFBF, sizeof buffer);
    return true;
}

// The record of one download file, and its summary line when it has one.
bool readRecord(TextReader& reader, const std::string& base, IndexRecord& record, std::string& summary) {
    std::string line;
    if (readHeaderLine(reader, line)) record.owner = line;
    if (readHeaderLine(reader, line)) record.downloadDate = line;
    if (readHeaderLine(reader, line)) record.heaterSerial = line;
    if (readHeaderLine(reader, line)) record.moduleSerial = line;
    if (!equalIgnoringCase(record.moduleSerial.view(), base)) record.moduleSerial = base;
    return readHeaderLine(reader, summary);
}

enum class FileResult { Skipped, Written, WriteFailed };

FileResult indexFile(ProgramState& ps, TextWriter& out, const std::string& name) {
    std::string base;
    std::string kind;
    if (!acceptName(name, base, kind)) return FileResult::Skipped;
    TextReader reader;
    char buffer[HeaderBufferBytes];
    if (!openDownloadFile(reader, name, buffer)) return FileResult::Skipped;
    IndexRecord record;
    record.kind = kind;
    std::string summary;
    bool hasSummary = readRecord(reader, base, record, summary);
    // A name that cannot be read as a file (a folder, say) is passed over.
    bool unreadable = std::ferror(reader.file) != 0;
    closeTextReader(reader);
    if (unreadable) return FileResult::Skipped;
    if (hasSummary) addSummaryHours(ps, summary);
    return writeIndexLine(out, record) < 0 ? FileResult::WriteFailed : FileResult::Written;
}

}  // namespace

void rebuildIndex(ProgramState& ps) {
    ps.fleetTotalHours = 0.0;
    ps.fleetFlameHours = 0.0;
    showStatusKeepingWindow(ps.console, "Creating Index ...", StatusNotice);
    TextWriter out;
    if (!openAtomicWriter(out, IndexFileName)) return;
    for (const std::string& name : listFolder(".")) {
        if (indexFile(ps, out, name) == FileResult::WriteFailed) {
            abandonWriter(out);
            showStatusKeepingWindow(ps.console, "INDEX FULL", StatusAlert);
            return;
        }
    }
    // Most write failures surface only here, when the buffered lines reach the disk.
    if (!commitWriter(out)) showStatusKeepingWindow(ps.console, "INDEX FULL", StatusAlert);
}
