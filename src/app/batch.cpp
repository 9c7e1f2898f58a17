// Batch use: printouts, index rebuilds and record exports straight from the engine's
// functions, with the same reading of a download file as the viewer's.
#include "app/batch.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "config/config_file.h"
#include "console/cp437.h"
#include "frame/program_state.h"
#include "index/index_rebuild.h"
#include "platform/folder_ops.h"
#include "platform/text_file.h"
#include "platform/work_ahead.h"
#include "records/decoding.h"
#include "records/download_file.h"
#include "records/download_summary.h"
#include "records/index_lines.h"
#include "records/printout.h"
#include "records/record_export.h"
#include "records/summary_json.h"
#include "records/summary_printout.h"
#include "records/summary_report.h"
#include "viewer/screen_viewer.h"

namespace {

struct Batch {
    std::FILE* out;
    std::FILE* err;
    bool utf8 = false;  // the files' code page 437 text goes out as UTF-8
    int status = BatchDone;
};

bool localeIsUtf8() {
    const char* set = ::nl_langinfo(CODESET);
    return set != nullptr && std::strcmp(set, "UTF-8") == 0;
}

bool writesUtf8(const CommandLine& cl) {
    switch (cl.encoding) {
    case OutputEncoding::Cp437: return false;
    case OutputEncoding::Utf8: return true;
    case OutputEncoding::Locale: break;
    }
    return localeIsUtf8();
}

void tell(Batch& b, const std::string& subject, const std::string& why) {
    std::fprintf(b.err, "vantolix: %s: %s\n", subject.c_str(), why.c_str());
    b.status = BatchFailed;
}

std::string systemError(int error) { return std::strerror(error); }

// A file of the folder named as the user named the folder ("." leaves it out).
std::string joinedPath(const std::string& folder, const std::string& name) {
    if (folder == ".") return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// A file that could not be read is told with why; a file longer than any download file
// is done as far as the viewer would show it, and told.
bool readOrTold(Batch& b, const std::string& name, bool read, const std::string& why, bool whole) {
    if (!read) {
        tell(b, name, why);
        return false;
    }
    if (!whole)
        tell(b, name,
             "longer than a download file can be: only its first " + std::to_string(LineTableCapacity) +
                 " lines are taken");
    return true;
}

bool loadOrTell(Batch& b, const std::string& name, DownloadFile& f) {
    std::string why;
    const bool read = readDownloadFile(name, f, why);
    return readOrTold(b, name, read, why, f.whole);
}

// Standard output as a text stream: LF becomes CR LF, as in PRINTOUT.TXT, unless the
// text carries its own line ends. The writer holds a duplicate of the stream's
// descriptor, so closing the writer leaves the stream open.
// The text is the files' code page 437 bytes; it goes out in the batch's character set.
void openWriterOn(TextWriter& w, const Batch& b, bool plainLineEnds, bool utf8) {
    std::fflush(b.out);  // whatever the stream holds goes first
    w.fd = ::fcntl(::fileno(b.out), F_DUPFD_CLOEXEC, 0);
    w.lastErrno = w.fd < 0 ? errno : 0;
    w.failed = w.fd < 0;
    w.plainLineEnds = plainLineEnds;
    if (utf8) w.convert = cp437ToUtf8;
}

bool outputWritten(Batch& b, TextWriter& w) {
    if (flushWriter(w)) return true;
    tell(b, "standard output", "could not be written (" + systemError(w.lastErrno) + ")");
    return false;
}

void printFiles(Batch& b, const CommandLine& cl) {
    TextWriter out;
    openWriterOn(out, b, false, b.utf8);
    for (const std::string& name : cl.operands) {
        DownloadFile f;
        if (!loadOrTell(b, name, f)) continue;
        TextReader reader;
        if (!openTextReader(reader, f.path)) {
            tell(b, name, openFailureText(reader.failure, "a download file"));
            continue;
        }
        // As the print after viewing: the layout is the detailed one only for history files.
        PrintedFile printed{f.header, f.kind, cl.detailed && f.kind == FileKind::History, f.table.lineCount};
        printFilePages(out, printed, reader);
        closeTextReader(reader);
        if (!outputWritten(b, out)) return;
    }
}

// ---- --index --------------------------------------------------------------------------

bool enterFolderToIndex(Batch& b, const std::string& folder) {
    if (!isFolder(folder)) {
        std::error_code ec;
        tell(b, folder, std::filesystem::exists(folder, ec) ? "not a folder" : "no such folder");
        return false;
    }
    if (!changeFolder(folder)) {
        tell(b, folder, "cannot be entered (" + systemError(errno) + ")");
        return false;
    }
    DIR* listing = ::opendir(".");
    if (listing == nullptr) {
        tell(b, folder, "cannot be read (" + systemError(errno) + ")");
        return false;
    }
    ::closedir(listing);
    return true;
}

// Every file with a download file's name that is no download file is left out, told.
void rebuildFolderIndex(Batch& b, const CommandLine& cl) {
    const std::string folder = cl.operands.empty() ? "." : cl.operands.front();
    const std::string previous = currentFolder();
    if (!enterFolderToIndex(b, folder)) {
        changeFolder(previous);
        return;
    }
    FolderScan scan = scanDownloadFolder();
    std::string lines;
    for (const RebuildEntry& entry : scan.entries) lines += indexLineText(entry.record);
    TextWriter index;
    bool indexOpen = openAtomicWriter(index, IndexFileName);
    int indexError = index.lastErrno;
    if (indexOpen) writeText(index, lines);
    if (indexOpen && !commitWriter(index)) {
        indexOpen = false;
        indexError = index.lastErrno;
    }
    changeFolder(previous);
    for (const LeftOutFile& f : scan.leftOut) tell(b, joinedPath(folder, f.name), f.why);
    // Written when it can be: the lines are the answer either way, so this is a warning.
    if (!indexOpen)
        std::fprintf(b.err, "vantolix: %s/%s could not be written (%s); its lines are printed all the same\n",
                     folder.c_str(), IndexFileName, systemError(indexError).c_str());
    TextWriter out;
    openWriterOn(out, b, true, b.utf8);
    writeText(out, lines);
    outputWritten(b, out);
}

// ---- --export -------------------------------------------------------------------------

// The next files are read and made into rows on a few threads while the earlier ones go
// out; the files waiting to go out are bounded, and with them the memory their rows take.
constexpr int ExportReaders = 3;
constexpr std::size_t ExportFilesAhead = 16;

// One file's rows as a reader made them, or why it could not be read.
struct ExportedFile {
    bool read = false;
    std::string why;
    bool whole = true;
    std::string lines;  // its rows, written in one piece
};

void exportOneFile(const CommandLine& cl, const std::string& name, DownloadEntries& room, TextConversion convert,
                   ExportedFile& file) {
    file.lines.clear();  // its room is kept from the file made in it before
    file.why.clear();
    file.read = readDownloadEntries(name, room, file.why);
    if (!file.read) return;
    file.whole = room.whole;
    appendExportLines(file.lines, name, room.entries, room.kind, cl.format == ExportFormat::JsonLines, convert);
}

void exportFiles(Batch& b, const CommandLine& cl) {
    // The lines carry their own ends (CR LF in CSV). An export is for other programs:
    // UTF-8 whatever the locale, unless CSV is asked for in code page 437. Only the
    // file's own texts can be other than ASCII: they are converted once a file.
    TextWriter out;
    openWriterOn(out, b, true, false);
    const TextConversion convert = cl.encoding != OutputEncoding::Cp437 ? cp437ToUtf8 : nullptr;
    if (cl.format == ExportFormat::Csv) writeText(out, csvLine(exportColumnNames()));
    const std::vector<std::string>& names = cl.operands;
    // A file is made in the place of the one ExportFilesAhead before it, which has gone
    // out by then: the rows' room is taken once.
    std::vector<ExportedFile> files(ExportFilesAhead);
    std::vector<DownloadEntries> rooms(ExportReaders);  // each reader's, kept from file to file
    auto placeOf = [&](std::size_t i) -> ExportedFile& { return files[i % ExportFilesAhead]; };
    WorkAhead ahead(
        names.size(), names.size() > 1 ? ExportReaders : 1, ExportFilesAhead,
        [&](std::size_t i, int reader) { exportOneFile(cl, names[i], rooms[reader], convert, placeOf(i)); });
    for (std::size_t i = 0; i < names.size(); ++i) {
        ahead.take(i);
        const ExportedFile& file = placeOf(i);
        if (!readOrTold(b, names[i], file.read, file.why, file.whole)) continue;
        writeText(out, file.lines);
        if (!outputWritten(b, out)) return;
    }
    if (names.empty()) outputWritten(b, out);
}

// ---- --summary ------------------------------------------------------------------------

void summarizeFiles(Batch& b, const CommandLine& cl) {
    const bool json = cl.format == ExportFormat::JsonLines;
    // JSON Lines end in LF and are UTF-8 like every JSON; the text is the printout's, in
    // the batch's character set.
    TextWriter out;
    openWriterOn(out, b, json, json || b.utf8);
    for (const std::string& name : cl.operands) {
        DownloadFile f;
        if (!loadOrTell(b, name, f)) continue;
        DownloadSummary s = summarizeDownload(f.table, f.kind);
        if (json) writeText(out, summaryJson(s, name));
        else printSummaryPage(out, s, name);
        if (!outputWritten(b, out)) return;
    }
}

// ---- --report -------------------------------------------------------------------------

// The savings inputs kept in VANTOLIX.CFG of the current folder, as the program reads them
// at start-up (none yet when there is no such file).
SavingsInputs configuredSavings() {
    auto settings = std::make_unique<ProgramState>();
    loadConfiguration(*settings);
    return settings->savings.inputs;
}

// The page is written in UTF-8, as its head says; the files' texts in it are code page 437.
void writeReportTo(Batch& b, const std::string& path, const std::string& page) {
    TextWriter w;
    if (!openAtomicWriter(w, path)) {
        tell(b, path, "cannot be written (" + systemError(w.lastErrno) + ")");
        return;
    }
    w.plainLineEnds = true;
    w.convert = cp437ToUtf8;
    writeText(w, page);
    if (!commitWriter(w))
        tell(b, path, "could not be written (" + systemError(w.lastErrno) + "); nothing was left under its name");
}

void reportFiles(Batch& b, const CommandLine& cl) {
    std::vector<ReportedFile> files;
    for (const std::string& name : cl.operands) {
        DownloadFile f;
        if (!loadOrTell(b, name, f)) continue;
        files.push_back(ReportedFile{name, summarizeDownload(f.table, f.kind)});
    }
    const std::string page = reportHtml(files, configuredSavings());
    if (!cl.outputPath.empty()) return writeReportTo(b, cl.outputPath, page);
    TextWriter out;
    openWriterOn(out, b, true, true);
    writeText(out, page);
    outputWritten(b, out);
}

}  // namespace

int runBatch(const CommandLine& cl, std::FILE* out, std::FILE* err) {
    Batch b{out, err, writesUtf8(cl)};
    switch (cl.action) {
    case CommandAction::Print: printFiles(b, cl); break;
    case CommandAction::Index: rebuildFolderIndex(b, cl); break;
    case CommandAction::Export: exportFiles(b, cl); break;
    case CommandAction::Summary: summarizeFiles(b, cl); break;
    case CommandAction::Report: reportFiles(b, cl); break;
    default: return BatchFailed;
    }
    return b.status;
}
