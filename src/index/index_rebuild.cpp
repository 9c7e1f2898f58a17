// VANTOLIX.IND rebuilt from the download files of the current folder: one line per
// accepted file, in the order the folder lists them, taken from the file's first five
// lines; the summary lines give the fleet's flame and total hours on the same pass.
// Temporary files of saves that a killed program left behind are removed first.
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
void addSummaryHours(ProgramState& ps, const std::string& line) {
    std::vector<std::string_view> values = splitValues(line);
    if (values.size() <= TotalHoursValue) return;
    ps.fleetFlameHours += leadingNumber(values[FlameHoursValue]);
    ps.fleetTotalHours += leadingNumber(values[TotalHoursValue]);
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

// The record of one listed name; false for a name that is not an indexed download file
// or cannot be read.
bool indexFile(ProgramState& ps, const std::string& name, IndexRecord& record) {
    std::string base;
    std::string kind;
    if (!acceptName(name, base, kind)) return false;
    TextReader reader;
    char buffer[HeaderBufferBytes];
    if (!openDownloadFile(reader, name, buffer)) return false;
    record.kind = kind;
    std::string summary;
    bool hasSummary = readRecord(reader, base, record, summary);
    // A name that cannot be read as a file (a folder, say) is passed over.
    bool unreadable = std::ferror(reader.file) != 0;
    closeTextReader(reader);
    if (unreadable) return false;
    if (hasSummary) addSummaryHours(ps, summary);
    return true;
}

// A name the program saves into a download folder: the index or a download file.
bool isSavedName(const std::string& name) {
    if (name == IndexFileName) return true;
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot > SerialChars) return false;
    if (std::toupper(static_cast<unsigned char>(name[0])) != 'C') return false;
    std::string kind;
    return kindForExtension(name.substr(dot + 1), kind) || equalIgnoringCase(name.substr(dot + 1), "STR");
}

// Temporary files that a program ended in the middle of a save left behind; those that
// another running program is writing are left alone.
void removeAbandonedSaves() {
    for (const TemporaryFile& t : listTemporaryFiles("."))
        if (isSavedName(t.finalName)) removeAbandonedTemporaryFile(".", t.name);
}

}  // namespace

void rebuildIndex(ProgramState& ps) {
    ps.fleetTotalHours = 0.0;
    ps.fleetFlameHours = 0.0;
    ps.indexNotSavedToldIn.clear();
    showStatusKeepingWindow(ps.console, "Creating Index ...", StatusNotice);
    removeAbandonedSaves();
    TextWriter out;
    bool writing = openAtomicWriter(out, IndexFileName, &ps.fileFaults);
    const char* failure = writing ? nullptr : "INDEX MISSING";
    int reason = out.lastErrno;
    // The lines are kept as well: when the file cannot be written, the index of this
    // run is made from them.
    std::vector<std::string> lines;
    for (const std::string& name : listFolder(".")) {
        IndexRecord record;
        if (!indexFile(ps, name, record)) continue;
        lines.push_back(indexLineText(record));
        if (writing && writeText(out, lines.back()) < 0) {
            reason = out.lastErrno;
            abandonWriter(out);
            writing = false;
            failure = "INDEX FULL";
        }
    }
    // Most write failures surface only here, when the buffered lines reach the disk.
    if (writing && !commitWriter(out)) {
        reason = out.lastErrno;
        failure = "INDEX FULL";
    }
    if (failure == nullptr) return;
    ps.unsavedIndexLines = std::move(lines);
    ps.indexFromRebuild = true;
    tellIndexNotSaved(ps, failure, reason);
}
