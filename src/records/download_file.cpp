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

// The first lines joined again where an entry ended without its line end.
std::vector<std::string> headLinesOf(const std::vector<LineEntry>& entries) {
    std::vector<std::string> lines;
    bool open = false;
    for (const LineEntry& entry : entries) {
        if (open) lines.back() += entry.text;
        else if (lines.size() == DownloadHeadLines) break;
        else lines.emplace_back(entry.text);
        if (entry.lineEnd) lines.back() += '\n';
        open = !entry.lineEnd;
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

bool checkDownloadEntries(const std::vector<LineEntry>& entries, std::string& why) {
    return checkDownloadHead(headLinesOf(entries), why);
}

bool checkDownloadLines(const LineTable& table, std::string& why) {
    return checkDownloadEntries(tableEntries(table), why);
}

namespace {

// The most bytes one entry takes: 118 characters and a CR LF.
constexpr std::size_t EntryByteLimit = LineChunkCharacters + 1;
// Enough bytes for every entry a table holds and one more byte, which tells that the file
// goes on beyond the table.
constexpr std::size_t TableByteLimit = LineTableCapacity * EntryByteLimit + 1;

// One entry from `at`: at most LineChunkCharacters characters, ended by LF, CR LF (taken
// as LF) or the end of the bytes; a CR on its own is a character. The offset past it.
std::size_t takeEntry(std::string_view bytes, std::size_t at, LineEntry& entry) {
    // The first LF within the characters an entry holds and one more byte is its end, as
    // CR LF when a CR is before it; an LF past the characters is the next entry's.
    const std::string_view window = bytes.substr(at, LineChunkCharacters + 1);
    const std::size_t lf = window.find('\n');
    entry.lineEnd = lf != std::string_view::npos;
    if (entry.lineEnd && lf > 0 && window[lf - 1] == '\r') {
        entry.text = window.substr(0, lf - 1);
        return at + lf + 1;
    }
    if (entry.lineEnd && lf < static_cast<std::size_t>(LineChunkCharacters)) {
        entry.text = window.substr(0, lf);
        return at + lf + 1;
    }
    entry.lineEnd = false;
    entry.text = window.substr(0, LineChunkCharacters);
    return at + entry.text.size();
}

}  // namespace

bool splitLineEntries(std::string_view bytes, std::vector<LineEntry>& entries) {
    entries.clear();
    std::size_t at = 0;
    LineEntry entry;
    while (entries.size() < static_cast<std::size_t>(LineTableCapacity) && at < bytes.size()) {
        at = takeEntry(bytes, at, entry);
        entries.push_back(entry);
    }
    return at >= bytes.size();
}

bool loadLinesFromBytes(LineTable& table, std::string_view bytes) {
    std::vector<LineEntry> entries;
    const bool whole = splitLineEntries(bytes, entries);
    table.lines.assign(1, std::string());
    table.lines.reserve(entries.size() + 1);
    for (const LineEntry& entry : entries) {
        std::string& line = table.lines.emplace_back(entry.text.size() + (entry.lineEnd ? 1 : 0), '\n');
        entry.text.copy(line.data(), entry.text.size());
    }
    table.lineCount = static_cast<int>(entries.size());
    return whole;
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

namespace {

// The kind the name gives, the name with its letter case resolved and the file open, or
// why not.
bool openDownload(const std::string& name, FileKind& kind, std::string& path, TextReader& reader, std::string& why) {
    kind = downloadKindOfName(name);
    if (kind == FileKind::None) {
        why = "not a download file (the name must end in .ERR, .STR, .HIS or .OLD)";
        return false;
    }
    path = resolveNameIgnoringCase(name);
    if (!openTextReader(reader, path)) {
        why = openFailureText(reader.failure, "a download file");
        return false;
    }
    return true;
}

// Closes the reader; false with why when reading it failed.
bool closeAfterReading(TextReader& reader, std::string& why) {
    bool failed = std::ferror(reader.file) != 0;
    int error = errno;
    closeTextReader(reader);
    if (failed) why = std::string("cannot be read (") + std::strerror(error) + ")";
    return !failed;
}

}  // namespace

bool readDownloadFile(const std::string& name, DownloadFile& f, std::string& why) {
    f = DownloadFile{};
    TextReader reader;
    if (!openDownload(name, f.kind, f.path, reader, why)) return false;
    f.whole = loadFileLines(f.table, reader);
    if (!closeAfterReading(reader, why) || !checkDownloadLines(f.table, why)) return false;
    parseFileHeader(f.header, f.table, f.kind);
    return true;
}

bool readDownloadEntries(const std::string& name, DownloadEntries& f, std::string& why) {
    f.entries.clear();
    f.whole = true;
    TextReader reader;
    if (!openDownload(name, f.kind, f.path, reader, why)) return false;
    if (f.room.size() != TableByteLimit) f.room.resize(TableByteLimit);
    const std::size_t got = std::fread(f.room.data(), 1, f.room.size(), reader.file);
    if (!closeAfterReading(reader, why)) return false;
    f.whole = splitLineEntries(std::string_view(f.room).substr(0, got), f.entries);
    return checkDownloadEntries(f.entries, why);
}
