// The lines of the index file VANTOLIX.IND: five values separated by commas.
#include "records/index_lines.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr int FieldsPerLine = 5;
constexpr std::size_t DateChars = 10, OwnerChars = 40, HeaterSerialChars = 15;
constexpr std::size_t IndexLineReserve = 96;

// One value of at most `limit` characters, and a blank when it is empty (as "%1.Ns"
// writes it).
void appendValue(std::string& line, std::string_view value, std::size_t limit) {
    value = value.substr(0, limit);
    if (value.empty()) line.push_back(' ');
    else line.append(value);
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
    record.moduleSerial = value(0);
    record.kind = value(1);
    record.downloadDate = value(2);
    record.owner = value(3);
    record.heaterSerial = value(4);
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
    line.append(record.moduleSerial.view()).push_back(',');
    line.append(record.kind.view()).push_back(',');
    std::size_t dateStart = line.size();
    appendValue(line, record.downloadDate.view(), DateChars);
    // A comma in the date would split the line into six values when read back: it is
    // written as a semicolon.
    std::replace(line.begin() + static_cast<std::ptrdiff_t>(dateStart), line.end(), ',', ';');
    line.push_back(',');
    appendValue(line, record.owner.view(), OwnerChars);
    line.push_back(',');
    appendValue(line, record.heaterSerial.view(), HeaterSerialChars);
    line.push_back('\n');
    return line;
}

int writeIndexLine(TextWriter& stream, const IndexRecord& record) { return writeText(stream, indexLineText(record)); }
