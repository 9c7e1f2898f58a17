// The lines of the index file VANTOLIX.IND: five values separated by commas.
#include "records/index_lines.h"

#include <cstdio>
#include <string_view>
#include <vector>

namespace {

constexpr int FieldsPerLine = 5;
constexpr const char* IndexLineFormat = "%s,%s,%1.10s,%1.40s,%1.15s\n";

constexpr std::size_t DateChars = 10;   // as much of the date as its line holds

// A value as an index line holds it: a comma inside would split the line into more
// values and a CR or LF into more lines, so they are written as a semicolon and blanks;
// an empty value (one that began with a NUL, say) is one blank, the file's form of an
// empty value, so the line keeps its five values.
std::string indexValue(std::string_view value) {
    std::string text(value.substr(0, value.find('\0')));
    for (char& ch : text) {
        if (ch == ',') ch = ';';
        else if (ch == '\r' || ch == '\n') ch = ' ';
    }
    return text.empty() ? " " : text;
}

// Values of a line: a run of commas is one separator, commas at the start are skipped.
std::vector<std::string> splitValues(const std::string& line, int most) {
    std::vector<std::string> values;
    values.reserve(static_cast<std::size_t>(most));
    std::size_t at = 0;
    while (static_cast<int>(values.size()) < most) {
        at = line.find_first_not_of(',', at);
        if (at == std::string::npos) break;
        std::size_t end = line.find(',', at);
        values.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end;
    }
    return values;
}

// Fields a short line does not give take one blank, the file's form of an empty value, so
// the line written back still has five values; values longer than a field are cut.
IndexRecord recordFromValues(const std::vector<std::string>& values) {
    IndexRecord record;
    auto value = [&](std::size_t n) { return n < values.size() ? std::string_view(values[n]) : std::string_view(" "); };
    // Read as they will be written back, so a save gives back the values read.
    record.moduleSerial = indexValue(value(0));
    record.kind = indexValue(value(1));
    record.downloadDate = indexValue(value(2).substr(0, DateChars));
    record.owner = indexValue(value(3));
    record.heaterSerial = indexValue(value(4));
    return record;
}

}  // namespace

bool readIndexLine(const std::string& line, IndexRecord& record) {
    std::vector<std::string> values = splitValues(line, FieldsPerLine);
    if (values.empty()) return false;
    record = recordFromValues(values);
    return true;
}

std::string indexLineText(const IndexRecord& record) {
    const std::string values[] = {indexValue(record.moduleSerial.view()), indexValue(record.kind.view()),
                                  indexValue(record.downloadDate.view()), indexValue(record.owner.view()),
                                  indexValue(record.heaterSerial.view())};
    int n = std::snprintf(nullptr, 0, IndexLineFormat, values[0].c_str(), values[1].c_str(), values[2].c_str(),
                          values[3].c_str(), values[4].c_str());
    std::string text(static_cast<std::size_t>(n > 0 ? n : 0) + 1, '\0');
    std::snprintf(text.data(), text.size(), IndexLineFormat, values[0].c_str(), values[1].c_str(), values[2].c_str(),
                  values[3].c_str(), values[4].c_str());
    text.pop_back();
    return text;
}

int writeIndexLine(TextWriter& stream, const IndexRecord& record) { return writeText(stream, indexLineText(record)); }
