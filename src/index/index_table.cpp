// Placeholder until this operation group is built; writeIndexLine is final.
#include "index/index_table.h"

#include <string>

namespace {

// A comma in a download date would split its index line into six values when read back;
// it is written as a semicolon instead.
std::string dateForIndexLine(const char* date) {
    std::string text(date);
    for (char& ch : text)
        if (ch == ',') ch = ';';
    return text;
}

}  // namespace

void importIndex(ProgramState&) {}
void sortIndex(ProgramState&) {}
void addToIndex(ProgramState&) {}
void saveIndex(ProgramState&) {}

int writeIndexLine(TextWriter& stream, const IndexRecord& record) {
    std::string date = dateForIndexLine(record.downloadDate.c_str());
    return writeFormat(stream, "%s,%s,%1.10s,%1.40s,%1.15s\n", record.moduleSerial.c_str(), record.kind.c_str(),
                       date.c_str(), record.owner.c_str(), record.heaterSerial.c_str());
}

void freeIndex(ProgramState&) {}
