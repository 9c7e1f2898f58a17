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
#include "records/record_export.h"

namespace {

constexpr int SummaryLine = 5;
constexpr std::size_t HistoryRecordFields = 13;
constexpr std::size_t Kind2RecordFields = 10;
constexpr std::size_t FirstValueField = 3;

bool fail(ReadProblem& problem, int line, std::string reason) {
    problem.line = line;
    problem.reason = std::move(reason);
    return false;
}

bool readAllBytes(const std::string& path, std::string& bytes, struct stat& info, std::string& why) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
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

// Lines at LF, a CR before it dropped, as a viewer reads them; none may be longer than
// a viewer's line.
bool splitLines(const std::string& bytes, LineTable& table, ReadProblem& problem) {
    table.lines.assign(1, std::string());
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t end = bytes.find('\n', at);
        std::size_t next = end == std::string::npos ? bytes.size() : end + 1;
        std::size_t length = (end == std::string::npos ? bytes.size() : end) - at;
        if (length > 0 && bytes[at + length - 1] == '\r' && end != std::string::npos) --length;
        int number = static_cast<int>(table.lines.size());
        if (number > LineTableCapacity) return fail(problem, number, "longer than a download file can be");
        if (length > static_cast<std::size_t>(LineChunkCharacters))
            return fail(problem, number, "longer than " + std::to_string(LineChunkCharacters) + " characters");
        if (bytes.find('\0', at) < at + length)
            return fail(problem, number, "holds a NUL byte");
        table.lines.push_back(bytes.substr(at, length));
        at = next;
    }
    table.lineCount = static_cast<int>(table.lines.size()) - 1;
    return true;
}

bool isNumberField(const std::string& field) {
    std::size_t i = field.find_first_not_of(' ');
    if (i == std::string::npos) return false;
    if (field[i] == '+' || field[i] == '-') ++i;
    bool digits = false;
    for (; i < field.size(); ++i) {
        if (field[i] >= '0' && field[i] <= '9') digits = true;
        else if (field[i] != '.') return false;
    }
    return digits;
}

bool checkRecordLines(const DownloadFileRead& file, ReadProblem& problem) {
    std::size_t expected = file.kind == 'H' ? HistoryRecordFields : Kind2RecordFields;
    for (int line = SummaryLine; line <= file.table.lineCount; ++line) {
        std::vector<std::string> fields = splitFields(file.table.lines[static_cast<std::size_t>(line)]);
        std::size_t wanted = line == SummaryLine ? fields.size() : expected;
        if (fields.size() != wanted)
            return fail(problem, line, "has " + std::to_string(fields.size()) + " fields; a record line here has " +
                                           std::to_string(expected));
        for (std::size_t f = line == SummaryLine ? 0 : FirstValueField; f < fields.size(); ++f) {
            bool configField = file.kind == 'H' && line == SummaryLine && f + 1 == fields.size();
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
    std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    char* absolute = ::realpath(folder.c_str(), nullptr);
    file.folder = absolute != nullptr ? absolute : folder;
    std::free(absolute);
}

}  // namespace

bool readDownloadForFleet(const std::string& path, DownloadFileRead& file, ReadProblem& problem) {
    file = DownloadFileRead{};
    file.kind = downloadKindOfName(path);
    if (file.kind == 0)
        return fail(problem, 0, "not a download file (the name must end in .ERR, .STR, .HIS or .OLD)");
    file.path = resolveNameIgnoringCase(path);
    std::string bytes, why;
    struct stat info{};
    if (!readAllBytes(file.path, bytes, info, why)) return fail(problem, 0, why);
    file.size = static_cast<long long>(info.st_size);
    file.modified = utcText(info.st_mtime);
    file.sha256 = sha256Hex(bytes);
    placeFile(file.path, file);
    if (!splitLines(bytes, file.table, problem)) return false;
    if (!checkDownloadLines(file.table, file.kind, why))
        return fail(problem, file.table.lineCount < SummaryLine ? file.table.lineCount + 1 : SummaryLine, why);
    if (!checkRecordLines(file, problem)) return false;
    parseFileHeader(file.header, file.table, file.kind);
    return true;
}

std::string problemText(const std::string& path, const ReadProblem& problem) {
    if (problem.line == 0) return path + ": " + problem.reason;
    return path + ": line " + std::to_string(problem.line) + ": " + problem.reason;
}
