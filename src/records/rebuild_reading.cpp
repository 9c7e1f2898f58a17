// Reading a listed download file for the index rebuild: its record from the file's first
// five lines, and the flame and total hours of its summary line.
#include "records/rebuild_reading.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/folder_ops.h"
#include "platform/text_file.h"
#include "platform/ascii.h"
#include "records/download_file.h"

namespace {

constexpr const char* PlaceholderSerial = "CXXXXX";  // the serial prompt's placeholder
constexpr std::size_t HeaderLineChars = 119;
constexpr std::size_t HeaderBufferBytes = 512;
constexpr std::size_t SerialChars = 8;
constexpr std::size_t FlameHoursValue = 2;  // values of the summary line, from 0
constexpr std::size_t TotalHoursValue = 3;

struct IndexedExtension {
    const char* extension;
    const char* kind;  // nullptr: the extension as found in the name
};

constexpr IndexedExtension IndexedExtensions[] = {
    {"ERR", "E/S"},
    {"HIS", nullptr},
    {"OLD", nullptr},
    {"SML", nullptr},
};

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
    if (name.empty() || upperAscii(name[0]) != 'C') return false;
    // A line end in a name has no place in a line of the index (nor can a serial hold one).
    if (name.find_first_of("\r\n") != std::string::npos) return false;
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    base = name.substr(0, dot);
    if (base.size() > SerialChars || equalIgnoringCase(base, PlaceholderSerial)) return false;
    return kindForExtension(name.substr(dot + 1), kind);
}

// One head line, whole up to one character past the longest the rule takes, or up to
// the first piece that is not text: the rule refuses either, so the rest need not be
// read (a sparse file costs its first block). False at end of file.
bool readHeadLine(HeadReader& reader, std::string& line) {
    line.clear();
    std::string chunk;
    while (line.size() <= DownloadLineLimit && readTextChunk(reader, chunk, HeaderLineChars)) {
        line += chunk;
        if (chunk.back() == '\n' || !isDownloadText(chunk)) break;
    }
    if (line.empty()) return false;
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

// A summary line without both hour values adds nothing: half a reading is no reading.
// Values are the non-empty runs between commas; only the first few are looked at.
void takeSummaryHours(RebuildEntry& entry, std::string_view line) {
    std::string_view values[TotalHoursValue + 1];
    std::size_t count = 0;
    std::size_t from = 0;
    while (from <= line.size() && count <= TotalHoursValue) {
        std::size_t comma = line.find(',', from);
        if (comma == std::string_view::npos) comma = line.size();
        if (comma > from) values[count++] = line.substr(from, comma - from);
        from = comma + 1;
    }
    if (count <= TotalHoursValue) return;
    entry.hasHours = true;
    entry.flameHours = leadingNumber(values[FlameHoursValue]);
    entry.totalHours = leadingNumber(values[TotalHoursValue]);
}

// A header line as the index holds it: its first 119 characters.
std::string headerField(const std::vector<std::string>& lines, std::size_t index) {
    if (index >= lines.size()) return std::string();
    std::string field = lines[index].substr(0, HeaderLineChars);
    return field;
}

void takeRecord(const std::vector<std::string>& lines, const std::string& base, IndexRecord& record) {
    record.owner = headerField(lines, 0);
    record.downloadDate = headerField(lines, 1);
    record.heaterSerial = headerField(lines, 2);
    record.moduleSerial = headerField(lines, 3);
    if (!equalIgnoringCase(record.moduleSerial.view(), base)) record.moduleSerial = base;
}

}  // namespace

RebuildRead readRebuildEntry(const std::string& name, RebuildEntry& entry, std::string& why) {
    std::string base;
    std::string kind;
    if (!acceptName(name, base, kind)) return RebuildRead::NotIndexed;
    // Only the first lines are read, so a small buffer spares reading the rest of the file.
    HeadReader reader;
    char buffer[HeaderBufferBytes];
    if (!openHeadReader(reader, name, buffer, sizeof buffer, DownloadHeadReadLimit)) {
        why = openFailureText(reader.failure, "a download file");
        return RebuildRead::LeftOut;
    }
    std::vector<std::string> lines;
    std::string line;
    while (lines.size() < DownloadHeadLines && readHeadLine(reader, line)) lines.push_back(line);
    bool unreadable = reader.failed;
    int error = errno;
    closeHeadReader(reader);
    if (unreadable) {
        why = std::string("cannot be read (") + std::strerror(error) + ")";
        return RebuildRead::LeftOut;
    }
    if (!checkDownloadHead(lines, why)) return RebuildRead::LeftOut;
    entry = RebuildEntry{};
    entry.record.kind = kind;
    takeRecord(lines, base, entry.record);
    if (lines.size() == DownloadHeadLines) takeSummaryHours(entry, lines.back());
    return RebuildRead::Taken;
}
