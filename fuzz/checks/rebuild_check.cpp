// The rebuild of VANTOLIX.IND from any set of files: one line of five values for each
// file it accepts, each value the file's own (cut to its field, separators inside it
// made harmless), and the fleet's hours finite.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "fuzz/fuzz_support.h"
#include "index/index_rebuild.h"
#include "index/index_table.h"
#include "platform/folder_ops.h"

namespace {

constexpr const char* Name = "rebuild";
constexpr std::size_t HeaderLineChars = 119;

std::string upper(std::string text) {
    for (char& ch : text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return text;
}

// The file's lines as the reader gives them: CR LF is a line end, LF too.
std::vector<std::string> linesOf(const std::string& bytes) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        if (bytes[i] == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(bytes[i]);
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// A value as its field holds it: the header line's first characters without a CR at
// their end (as the viewer reads the line), cut to the field, up to a NUL.
std::string fieldValue(const std::string& text, std::size_t capacity) {
    std::string value = text.substr(0, HeaderLineChars);
    if (!value.empty() && value.back() == '\r') value.pop_back();
    value.resize(std::min(value.size(), capacity));
    return value.substr(0, value.find('\0'));
}

// A value as the index line writes it: no separator inside, never empty, at most `width`.
std::string written(std::string value, std::size_t width) {
    for (char& ch : value) {
        if (ch == ',') ch = ';';
        if (ch == '\r' || ch == '\n') ch = ' ';
    }
    if (value.size() > width) value.resize(width);
    return value.empty() ? " " : value;
}

// The values the line of a file must hold, or false for a file the rebuild passes over.
bool expectedValues(const std::string& name, const std::string& bytes, std::vector<std::string>& values) {
    if (name.empty() || std::toupper(static_cast<unsigned char>(name[0])) != 'C') return false;
    if (name.find_first_of("\r\n") != std::string::npos) return false;
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    std::string base = name.substr(0, dot);
    std::string extension = name.substr(dot + 1);
    if (base.size() > 8 || upper(base) == "CXXXXX") return false;
    std::string kind = upper(extension) == "ERR" ? "E/S" : extension;
    if (upper(extension) != "ERR" && upper(extension) != "HIS" && upper(extension) != "OLD" &&
        upper(extension) != "SML")
        return false;
    std::vector<std::string> lines = linesOf(bytes);
    auto line = [&](std::size_t n) { return n < lines.size() ? lines[n] : std::string(); };
    std::string module = fieldValue(line(3), 8);
    if (upper(module) != upper(base)) module = base;
    values = {written(module, 8), written(kind, 3), written(fieldValue(line(1), 12), 10),
              written(fieldValue(line(0), 40), 40), written(fieldValue(line(2), 15), 15)};
    return true;
}

std::vector<std::string> valuesOfLine(const std::string& line) {
    std::vector<std::string> values;
    std::size_t at = 0;
    while ((at = line.find_first_not_of(',', at)) != std::string::npos) {
        std::size_t end = line.find(',', at);
        values.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end;
    }
    return values;
}

std::string joined(const std::vector<std::string>& values) {
    std::string text;
    for (const std::string& v : values) text += printable(v) + "|";
    return text;
}

bool usableName(const std::string& name) {
    return !name.empty() && name[0] != '.' && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos && upper(name) != IndexFileName;
}

}  // namespace

void checkRebuild(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    FuzzProgram program;
    std::vector<std::pair<std::string, std::string>> files;
    while (!in.empty()) {
        std::string name = in.part();
        std::string bytes = in.longPart();
        if (!usableName(name) || fileExistsIgnoringCase(".", name)) continue;
        writeFileBytes(name, bytes);
        files.emplace_back(name, bytes);
    }
    ProgramState& ps = program.ps;
    rebuildIndex(ps.console, ps.index, ps.fileFaults);
    FUZZ_REQUIRE(Name, std::isfinite(ps.index.fleetTotalHours) && std::isfinite(ps.index.fleetFlameHours),
                 "fleet hours not finite");
    std::vector<std::string> lines = linesOf(readFileBytes(IndexFileName));
    std::size_t next = 0;
    for (const std::string& name : listFolder(".")) {
        std::vector<std::string> expected;
        std::string bytes;
        for (const auto& f : files)
            if (f.first == name) bytes = f.second;
        if (!expectedValues(name, bytes, expected)) continue;
        FUZZ_REQUIRE(Name, next < lines.size(), "no index line for " + printable(name));
        std::vector<std::string> values = valuesOfLine(lines[next++]);
        FUZZ_REQUIRE(Name, values == expected,
                     "line for " + printable(name) + " holds " + joined(values) + " for " + joined(expected));
    }
    FUZZ_REQUIRE(Name, next == lines.size(), "more index lines than accepted files");
}
