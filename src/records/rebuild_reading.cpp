// Reading a listed download file for the index rebuild: its record from the file's first
// five lines, and the flame and total hours of its summary line.
#include "records/rebuild_reading.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/folder_ops.h"
#include "platform/text_file.h"
#include "platform/ascii.h"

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

// One header line of at most 119 characters; the rest of a longer line is passed over,
// so it cannot stand in for the next field. False at end of file.
bool readHeaderLine(HeadReader& reader, std::string& line) {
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

// The record of one download file, and its summary line when it has one.
bool readRecord(HeadReader& reader, const std::string& base, IndexRecord& record, std::string& summary) {
    std::string line;
    if (readHeaderLine(reader, line)) record.owner = line;
    if (readHeaderLine(reader, line)) record.downloadDate = line;
    if (readHeaderLine(reader, line)) record.heaterSerial = line;
    if (readHeaderLine(reader, line)) record.moduleSerial = line;
    if (!equalIgnoringCase(record.moduleSerial.view(), base)) record.moduleSerial = base;
    return readHeaderLine(reader, summary);
}

}  // namespace

bool readRebuildEntry(const std::string& name, RebuildEntry& entry) {
    std::string base;
    std::string kind;
    if (!acceptName(name, base, kind)) return false;
    // Only the first lines are read, so a small buffer spares reading the rest of the file.
    HeadReader reader;
    char buffer[HeaderBufferBytes];
    if (!openHeadReader(reader, name, buffer, sizeof buffer)) return false;
    entry = RebuildEntry{};
    entry.record.kind = kind;
    std::string summary;
    bool hasSummary = readRecord(reader, base, entry.record, summary);
    // A name that cannot be read as a file (a folder, say) is passed over.
    bool unreadable = reader.failed;
    closeHeadReader(reader);
    if (unreadable) return false;
    if (hasSummary) takeSummaryHours(entry, summary);
    return true;
}
