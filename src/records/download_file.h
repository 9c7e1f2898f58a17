// What a download file is. One rule for every reader of download files: the viewer and
// its printout, --print, --export and --index (and whatever reads them next), so a file
// one of them takes, all of them take, and a file one refuses, all refuse with one reason.
//
// A download file is a regular file named with a download file's extension whose head
// (its first five lines: four header lines and the summary line) is text: no control
// byte but the tab (and the CR that "\r\n" in a field leaves, and a DOS editor's end
// mark), no line longer than
// DownloadLineLimit characters. Lines and fields that are missing, and fields past those
// a kind writes (a damaged or edited file may carry them), are no reason to refuse a
// file: every reader shows a missing value as a blank and passes extra ones over, as the
// index rebuild takes a file with only three header lines. What the rule keeps out is
// what no reader can show: binary data, a disk image, a sparse file of zero bytes.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_file.h"
#include "records/file_header.h"
#include "records/file_kind.h"

constexpr int DownloadHeadLines = 5;             // four header lines and the summary line
constexpr std::size_t DownloadLineLimit = 8192;  // the longest head line taken
constexpr std::size_t DownloadHeadReadLimit = DownloadHeadLines * (DownloadLineLimit + 2);

// The kind of download file a name's extension (.ERR, .STR, .HIS, .OLD in any case)
// names, or None for any other name.
FileKind downloadKindOfName(const std::string& name);

// True when no byte of the text is a control byte but the tab, CR, LF and the end mark.
bool isDownloadText(std::string_view text);

// The rule on a file's first lines (line ends stripped; fewer than five when the file
// ends sooner, a line of more than DownloadLineLimit characters may be cut one past it).
// False with `why`: "not a download file (...)".
bool checkDownloadHead(const std::vector<std::string>& firstLines, std::string& why);
// The same rule on the lines loaded as the viewer holds them (loadFileLines).
bool checkDownloadLines(const LineTable& table, std::string& why);

// The entries of the bytes (CR LF is taken as LF, a CR on its own is a character) as loadLinesFromBytes takes them into a table, the first line
// first. False when the bytes go on beyond what a table holds (the rest is not taken).
bool splitLineEntries(std::string_view bytes, std::vector<LineEntry>& entries);
// The rule on the entries (checkDownloadLines).
bool checkDownloadEntries(const std::vector<LineEntry>& entries, std::string& why);

// Reads the open file into the table, at most 119 characters per entry and at most 524
// entries. False when the file went on beyond the table (the rest is not read).
bool loadFileLines(LineTable& table, TextReader& file);
// The same from bytes in memory.
bool loadLinesFromBytes(LineTable& table, std::string_view bytes);
// Releases the entries. lineCount stays: the printout's page total is taken from it.
void freeFileLines(LineTable& table);

// A download file read and taken by the rule.
struct DownloadFile {
    std::string path;                // the name as found, letter case resolved
    FileKind kind = FileKind::None;  // the kind its name gives
    LineTable table;                 // its lines as the viewer holds them
    FileHeader header;
    bool whole = true;  // false: the file goes on beyond the lines a viewer holds
};

// Reads the download file `name` (its kind from its extension; letter case of the name
// ignored). False with `why` for a name that is no download file's, a file that is not
// a regular file (a FIFO, a device or a folder: none is opened in a way that can
// block), one that cannot be read, and one the rule refuses.
bool readDownloadFile(const std::string& name, DownloadFile& file, std::string& why);

// A download file read and taken by the rule, its entries as views into its bytes; read
// again and again into the same room.
struct DownloadEntries {
    std::string path;
    FileKind kind = FileKind::None;
    std::string room;                // the bytes read, and room for the most a table holds
    std::vector<LineEntry> entries;  // into `room`
    bool whole = true;
};
// readDownloadFile's reading, rule and reasons, with the lines left where they were read.
bool readDownloadEntries(const std::string& name, DownloadEntries& file, std::string& why);
