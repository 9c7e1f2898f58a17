// The one rule of what a download file is, and reading one as the viewer holds it.
#include "records/download_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/folder_ops.h"
#include "records/decoding.h"

namespace {

constexpr char EndOfFileMark = '\x1a';  // what DOS editors put after the last line

std::string notDownload(const std::string& reason) { return "not a download file (" + reason + ")"; }

// The first lines of the table joined again where an entry ended without its line end.
std::vector<std::string> headLinesOf(const LineTable& table) {
    std::vector<std::string> lines;
    bool open = false;
    for (int i = 1; i <= table.lineCount && static_cast<std::size_t>(i) < table.lines.size(); ++i) {
        const std::string& entry = table.lines[static_cast<std::size_t>(i)];
        if (open) lines.back() += entry;
        else if (lines.size() == DownloadHeadLines) break;
        else lines.push_back(entry);
        open = entry.empty() || entry.back() != '\n';
        if (lines.back().size() > DownloadLineLimit) break;
    }
    for (std::string& line : lines) stripLineEnd(line);
    return lines;
}

}  // namespace

// A CR is what "\r\n" in a field leaves before the line end.
bool isDownloadText(std::string_view line) {
    for (unsigned char c : line)
        if (c < 0x20 && c != '\t' && c != '\r' && c != '\n' && c != EndOfFileMark) return false;
    return true;
}

FileKind downloadKindOfName(const std::string& name) {
    std::size_t slash = name.rfind('/');
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    std::size_t dot = base.rfind('.');
    if (dot == std::string::npos || dot == 0) return FileKind::None;
    return fileKindOfExtension(std::string_view(base).substr(dot + 1));
}

bool checkDownloadHead(const std::vector<std::string>& lines, std::string& why) {
    for (std::size_t i = 0; i < lines.size() && i < DownloadHeadLines; ++i) {
        const std::string number = std::to_string(i + 1);
        if (!isDownloadText(lines[i])) {
            why = notDownload("line " + number + " is not text");
            return false;
        }
        if (lines[i].size() > DownloadLineLimit) {
            why = notDownload("line " + number + " is over " + std::to_string(DownloadLineLimit) + " characters");
            return false;
        }
    }
    return true;
}

bool checkDownloadLines(const LineTable& table, std::string& why) { return checkDownloadHead(headLinesOf(table), why); }

namespace {

// The most bytes one entry takes: 118 characters and a CR LF.
constexpr std::size_t EntryByteLimit = LineChunkCharacters + 1;
// Enough bytes for every entry a table holds and one more byte, which tells that the file
// goes on beyond the table.
constexpr std::size_t TableByteLimit = LineTableCapacity * EntryByteLimit + 1;

// One entry from `at`: at most LineChunkCharacters characters, ended by LF, CR LF (taken
// as LF) or the end of the bytes; a CR on its own is a character. The offset past it.
std::size_t takeEntry(std::string_view bytes, std::size_t at, std::string& entry) {
    entry.clear();
    while (entry.size() < LineChunkCharacters && at < bytes.size()) {
        std::size_t end = std::min(bytes.size(), at + (LineChunkCharacters - entry.size()));
        std::size_t plain = at;
        while (plain < end && bytes[plain] != '\r' && bytes[plain] != '\n') ++plain;
        entry.append(bytes.substr(at, plain - at));
        at = plain;
        if (entry.size() >= LineChunkCharacters || at >= bytes.size()) break;
        char c = bytes[at++];
        if (c == '\r' && (at >= bytes.size() || bytes[at] != '\n')) {
            entry.push_back('\r');
            continue;
        }
        if (c == '\r') ++at;
        entry.push_back('\n');
        break;
    }
    return at;
}

}  // namespace

bool loadLinesFromBytes(LineTable& table, std::string_view bytes) {
    table.lines.assign(1, std::string());
    table.lineCount = 0;
    std::size_t at = 0;
    std::string entry;
    while (table.lineCount < LineTableCapacity && at < bytes.size()) {
        at = takeEntry(bytes, at, entry);
        table.lines.push_back(entry);
        ++table.lineCount;
    }
    return table.lineCount < LineTableCapacity || at >= bytes.size();
}

bool loadFileLines(LineTable& table, TextReader& file) {
    std::string bytes(TableByteLimit, '\0');
    std::size_t got = file.file ? std::fread(bytes.data(), 1, bytes.size(), file.file) : 0;
    bytes.resize(got);
    return loadLinesFromBytes(table, bytes);
}

void freeFileLines(LineTable& table) {
    table.lines.clear();
    table.lines.shrink_to_fit();
}

bool readDownloadFile(const std::string& name, DownloadFile& f, std::string& why) {
    f = DownloadFile{};
    f.kind = downloadKindOfName(name);
    if (f.kind == FileKind::None) {
        why = "not a download file (the name must end in .ERR, .STR, .HIS or .OLD)";
        return false;
    }
    f.path = resolveNameIgnoringCase(name);
    TextReader reader;
    if (!openTextReader(reader, f.path)) {
        why = openFailureText(reader.failure, "a download file");
        return false;
    }
    f.whole = loadFileLines(f.table, reader);
    bool failed = std::ferror(reader.file) != 0;
    int error = errno;
    closeTextReader(reader);
    if (failed) {
        why = std::string("cannot be read (") + std::strerror(error) + ")";
        return false;
    }
    if (!checkDownloadLines(f.table, why)) return false;
    parseFileHeader(f.header, f.table, f.kind);
    return true;
}
