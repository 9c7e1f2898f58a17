// The lines of the index file VANTOLIX.IND: five values separated by commas.
#include "records/index_lines.h"

#include <cstdio>
#include <string_view>
#include <vector>

namespace {

constexpr int FieldsPerLine = 5;
constexpr const char* IndexLineFormat = "%s,%s,%1.10s,%1.40s,%1.15s\n";

// A comma in a download date would split its index line into six values when read back;
// it is written as a semicolon instead.
std::string dateForIndexLine(const char* date) {
    std::string text(date);
    for (char& ch : text)
        if (ch == ',') ch = ';';
    return text;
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
    record.moduleSerial = value(0);
    record.kind = value(1);
    record.downloadDate = value(2);
    record.owner = value(3);
    record.heaterSerial = value(4);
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
    std::string date = dateForIndexLine(record.downloadDate.c_str());
    int n = std::snprintf(nullptr, 0, IndexLineFormat, record.moduleSerial.c_str(), record.kind.c_str(), date.c_str(),
                          record.owner.c_str(), record.heaterSerial.c_str());
    std::string text(static_cast<std::size_t>(n > 0 ? n : 0) + 1, '\0');
    std::snprintf(text.data(), text.size(), IndexLineFormat, record.moduleSerial.c_str(), record.kind.c_str(),
                  date.c_str(), record.owner.c_str(), record.heaterSerial.c_str());
    text.pop_back();
    return text;
}

int writeIndexLine(TextWriter& stream, const IndexRecord& record) { return writeText(stream, indexLineText(record)); }
