// The lines of the index file VANTOLIX.IND: five values separated by commas.
#include "records/index_lines.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr int FieldsPerLine = 5;
constexpr std::size_t DateChars = 10, OwnerChars = 40, HeaterSerialChars = 15;
constexpr std::size_t IndexLineReserve = 96;

// A value as an index line holds it, at most `limit` characters: a comma inside would
// split the line into more values and a CR or LF into more lines, so they are written as
// a semicolon and blanks; an empty value (one that began with a NUL, say) is one blank,
// as "%1.Ns" writes it, so the line keeps its five values.
void appendValue(std::string& line, std::string_view value, std::size_t limit = std::string_view::npos) {
    value = value.substr(0, std::min(value.find('\0'), limit));
    if (value.empty()) {
        line.push_back(' ');
        return;
    }
    for (char ch : value) {
        if (ch == ',') ch = ';';
        else if (ch == '\r' || ch == '\n') ch = ' ';
        line.push_back(ch);
    }
}

// A value read back as the line will write it, so a save gives back the values read.
std::string valueAsWritten(std::string_view value, std::size_t limit = std::string_view::npos) {
    std::string text;
    appendValue(text, value, limit);
    return text;
}

// Values of a line: a run of commas is one separator, commas at the start are skipped.
// The values view the line, which must outlive them.
struct LineValues {
    std::string_view values[FieldsPerLine];
    int count = 0;
};

LineValues splitValues(std::string_view line) {
    LineValues out;
    std::size_t at = 0;
    while (out.count < FieldsPerLine) {
        at = line.find_first_not_of(',', at);
        if (at == std::string_view::npos) break;
        std::size_t end = line.find(',', at);
        out.values[out.count++] = line.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        if (end == std::string_view::npos) break;
        at = end;
    }
    return out;
}

// Fields a short line does not give take one blank, the file's form of an empty value, so
// the line written back still has five values; values longer than a field are cut.
IndexRecord recordFromValues(const LineValues& line) {
    IndexRecord record;
    auto value = [&](int n) { return n < line.count ? line.values[n] : std::string_view(" "); };
    record.moduleSerial = valueAsWritten(value(0));
    record.kind = valueAsWritten(value(1));
    record.downloadDate = valueAsWritten(value(2), DateChars);
    record.owner = valueAsWritten(value(3), OwnerChars);
    record.heaterSerial = valueAsWritten(value(4), HeaterSerialChars);
    return record;
}

}  // namespace

bool readIndexLine(std::string_view line, IndexRecord& record) {
    LineValues values = splitValues(line);
    if (values.count == 0) return false;
    record = recordFromValues(values);
    return true;
}

// Built by hand rather than formatted: the rebuild writes one line for every download.
std::string indexLineText(const IndexRecord& record) {
    std::string line;
    line.reserve(IndexLineReserve);
    appendValue(line, record.moduleSerial.view());
    line.push_back(',');
    appendValue(line, record.kind.view());
    line.push_back(',');
    appendValue(line, record.downloadDate.view(), DateChars);
    line.push_back(',');
    appendValue(line, record.owner.view(), OwnerChars);
    line.push_back(',');
    appendValue(line, record.heaterSerial.view(), HeaterSerialChars);
    line.push_back('\n');
    return line;
}

int writeIndexLine(TextWriter& stream, const IndexRecord& record) { return writeText(stream, indexLineText(record)); }
