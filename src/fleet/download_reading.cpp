// The whole file in memory once: hashed, split into lines, checked line by line.
#include "fleet/download_reading.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fleet/sha256.h"
#include "platform/folder_ops.h"
#include "records/decoding.h"
#include "records/download_file.h"
#include "platform/text_file.h"
#include "records/line_writers.h"
#include "platform/ascii.h"

namespace {

// Turns one download file into a DownloadFileRead for the fleet database. readDownloadForFleet
// takes the kind from the file name, reads the bytes once, and derives both the hash and the line
// table from that one buffer, so they describe the same content. The header is parsed only from
// lines that passed the checks. The first check that fails fills the ReadProblem and ends the
// read.
constexpr int SummaryLine = SummaryLineNumber;
constexpr std::size_t Kind2SummaryFields = Kind2LineFields;
constexpr std::size_t HistoryRecordFields = LineFieldPowerHours + 1;
constexpr std::size_t Kind2RecordFields = Kind2LineFields;
constexpr std::size_t FirstValueField = LineFieldTotalHours;  // a record line leaves the fields before it empty

bool fail(ReadProblem& problem, int line, std::string reason) {
    problem.line = line;
    problem.reason = std::move(reason);
    return false;
}

// The number after "line " in a reason, or 0.
int lineNamedIn(const std::string& why) {
    std::size_t at = why.find("line ");
    return at == std::string::npos ? 0 : std::atoi(why.c_str() + at + 5);
}

bool readAllBytes(const std::string& path, std::string& bytes, struct stat& info, std::string& why) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // Size and type come from the open descriptor, not from the path, so they belong to the very
    // file that is read even if the name is replaced meanwhile.
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        why = std::string("cannot be read (") + std::strerror(errno) + ")";
        if (fd >= 0) ::close(fd);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        why = "is not a plain file";
        return false;
    }
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t got = 0;
    // read may return less than asked, so each turn continues at offset got, and an interrupted
    // call is repeated. An empty file skips the loop and is left to the line checks.
    while (got < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    int error = errno;
    ::close(fd);
    if (got != bytes.size()) {
        why = std::string("cannot be read (") + (got < bytes.size() ? std::strerror(error) : "it changed size") + ")";
        return false;
    }
    return true;
}

// Beyond what a reader can show, the database takes typed values only: every line whole
// (no line longer than a reader's), the head and summary line there, each record line
// with the fields of its kind.
bool checkEntriesWhole(const std::vector<LineEntry>& entries, ReadProblem& problem) {
    // The last entry is exempt because a file may end without a line end. Adding 1 on the left,
    // not subtracting it from size(), keeps an empty list from wrapping around.
    for (std::size_t at = 0; at + 1 < entries.size(); ++at)
        if (!entries[at].lineEnd)
            return fail(problem, static_cast<int>(at) + 1,
                        "longer than " + std::to_string(LineChunkCharacters) + " characters");
    return true;
}

// The lines as every reader of download files holds them, read from the bytes in memory
// by the same reader and taken by the same rule, each without its line end.
bool loadLines(std::string_view bytes, LineTable& table, ReadProblem& problem) {
    std::vector<LineEntry> entries;
    if (!splitLineEntries(bytes, entries))
        return fail(problem, LineTableCapacity + 1, "longer than a download file can be");
    std::string why;
    if (!checkDownloadEntries(entries, why)) return fail(problem, lineNamedIn(why), why);
    if (!checkEntriesWhole(entries, problem)) return false;
    // Slot 0 is an empty filler, so lines[n] is line n; lineCount leaves the filler out.
    table.lines.assign(1, std::string());
    table.lines.reserve(entries.size() + 1);
    for (const LineEntry& entry : entries) table.lines.emplace_back(entryLine(entry));
    table.lineCount = static_cast<int>(entries.size());
    return true;
}

// Takes leading spaces, one sign, then digits and points with at least one digit: " -12.5" passes,
// while an empty field, "-", "1e5" and "12 " with its trailing space do not.
bool isNumberField(std::string_view field) {
    std::size_t i = field.find_first_not_of(' ');
    if (i == std::string_view::npos) return false;
    if (field[i] == '+' || field[i] == '-') ++i;
    bool digits = false;
    for (; i < field.size(); ++i) {
        if (isAsciiDigit(field[i])) digits = true;
        else if (field[i] != '.') return false;
    }
    return digits;
}

bool checkRecordLines(const DownloadFileRead& file, ReadProblem& problem) {
    const bool history = file.kind == FileKind::History;
    // Without this test a file that stops before the summary line would skip the loop below and
    // pass. The line reported is the first one missing.
    if (file.table.lineCount < SummaryLine)
        return fail(problem, file.table.lineCount + 1,
                    "the file ends here; a download file has four header lines and a summary line");
    std::vector<std::string_view> fields;
    for (int line = SummaryLine; line <= file.table.lineCount; ++line) {
        splitFieldViews(file.table.lines[static_cast<std::size_t>(line)], fields);
        std::size_t expected = line == SummaryLine ? (history ? HistorySummaryFields : Kind2SummaryFields)
                                                   : (history ? HistoryRecordFields : Kind2RecordFields);
        if (fields.size() != expected)
            return fail(problem, line,
                        "has " + std::to_string(fields.size()) + " fields; " +
                            (line == SummaryLine ? "the summary line" : "a record line") + " here has " +
                            std::to_string(expected));
        // Record lines start at FirstValueField because the empty fields before it would fail the
        // number test; the summary line is checked from field 0.
        for (std::size_t f = line == SummaryLine ? 0 : FirstValueField; f < fields.size(); ++f) {
            // The last field of a history summary may hold text, so it alone is spared the number
            // test.
            bool configField = file.kind == FileKind::History && line == SummaryLine && f + 1 == fields.size();
            if (!configField && !isNumberField(fields[f]))
                return fail(problem, line, "field " + std::to_string(f) + " is not a number");
        }
    }
    return true;
}

std::string utcText(std::time_t t) {
    std::tm utc{};
    char text[32] = "";
    if (gmtime_r(&t, &utc) != nullptr) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
    return text;
}

void placeFile(const std::string& path, DownloadFileRead& file) {
    std::size_t slash = path.rfind('/');
    file.fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    // "/data/A.ERR" gives "/data", a bare "A.ERR" gives ".", and "/A.ERR" needs its own case since
    // the part before its slash is empty.
    std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    // With a null buffer realpath allocates the result, which is freed below. When it fails the
    // folder is kept as given, and free accepts null.
    char* absolute = ::realpath(folder.c_str(), nullptr);
    file.folder = absolute != nullptr ? absolute : folder;
    std::free(absolute);
}

}  // namespace

bool readDownloadForFleet(const std::string& path, DownloadFileRead& file, ReadProblem& problem) {
    // Clears what an earlier read left. A failed read may leave the object partly filled, so its
    // contents count only after true.
    file = DownloadFileRead{};
    file.kind = downloadKindOfName(path);
    if (file.kind == FileKind::None)
        return fail(problem, 0, "not a download file (the name must end in .ERR, .STR, .HIS or .OLD)");
    file.path = resolveNameIgnoringCase(path);
    std::string bytes, why;
    struct stat info {};
    if (!readAllBytes(file.path, bytes, info, why)) return fail(problem, 0, why);
    file.size = static_cast<long long>(info.st_size);
    file.modified = utcText(info.st_mtime);
    file.sha256 = sha256Hex(bytes);
    placeFile(file.path, file);
    if (!loadLines(bytes, file.table, problem) || !checkRecordLines(file, problem)) return false;
    parseFileHeader(file.header, file.table, file.kind);
    return true;
}

std::string problemText(const std::string& path, const ReadProblem& problem) {
    if (problem.line == 0) return path + ": " + problem.reason;
    return path + ": line " + std::to_string(problem.line) + ": " + problem.reason;
}
