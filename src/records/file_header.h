// The header values of the download file shown last, and the lines of the file being
// viewed.
#pragma once
#include <string>
#include <string_view>
#include <vector>

struct FileHeader {
    std::string owner;  // at most 119 characters
    std::string downloadDate;
    std::string heaterSerial;
    std::string moduleSerial;
    std::string totalCycles;
    std::string flameHours;
    std::string totalHours;
    double dutyCycle = 0.0;
    std::string powerHours;
    std::string firmwareVersion;
    std::string configText;
    int configByte = 0;
    int modelIndex = 0;
    int voltageIndex = 0;
};

constexpr int LineTableCapacity = 524;    // lines 1 to 524
constexpr int LineChunkCharacters = 119;  // one entry holds at most this much of a line

struct LineTable {
    // Entry 0 is never used; entries 1..lineCount hold the text read, line end included.
    std::vector<std::string> lines;
    int lineCount = 0;
};

// One entry of a table as a view: its text without the LF that ends it, and whether one
// did (a text past LineChunkCharacters goes on in the next entry without one).
struct LineEntry {
    std::string_view text;
    bool lineEnd = false;
};
