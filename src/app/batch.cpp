// Batch use: printouts, index rebuilds and record exports straight from the engine's
// functions, with the same reading of a download file as the viewer's.
#include "app/batch.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "console/cp437.h"
#include "platform/folder_ops.h"
#include "platform/text_file.h"
#include "records/decoding.h"
#include "records/index_lines.h"
#include "records/printout.h"
#include "records/rebuild_reading.h"
#include "records/record_export.h"
#include "viewer/screen_viewer.h"

namespace {

struct Batch {
    std::FILE* out;
    std::FILE* err;
    int status = BatchDone;
};

void tell(Batch& b, const std::string& subject, const std::string& why) {
    std::fprintf(b.err, "vantolix: %s: %s\n", subject.c_str(), why.c_str());
    b.status = BatchFailed;
}

std::string systemError(int error) { return std::strerror(error); }

// A download file read as the viewer reads it.
struct LoadedFile {
    std::string path;          // the name as found, letter case resolved
    char kind = 0;
    LineTable table;
    FileHeader header;
    bool whole = true;         // false: the file goes on beyond the lines a viewer holds
};

bool loadDownloadFile(const std::string& name, LoadedFile& f, std::string& why) {
    f.kind = downloadKindOfName(name);
    if (f.kind == 0) {
        why = "not a download file (the name must end in .ERR, .STR, .HIS or .OLD)";
        return false;
    }
    f.path = resolveNameIgnoringCase(name);
    if (isFolder(f.path)) {
        why = "is a folder, not a download file";
        return false;
    }
    TextReader reader;
    if (!openTextReader(reader, f.path)) {
        why = "cannot be read (" + systemError(errno) + ")";
        return false;
    }
    f.whole = loadFileLines(f.table, reader);
    bool failed = std::ferror(reader.file) != 0;
    int error = errno;
    closeTextReader(reader);
    if (failed) {
        why = "cannot be read (" + systemError(error) + ")";
        return false;
    }
    if (!checkDownloadLines(f.table, f.kind, why)) return false;
    parseFileHeader(f.header, f.table, f.kind);
    return true;
}

// The file read, or told on standard error with why it cannot be. A file longer than any
// download file is done as far as the viewer would show it, and told.
bool loadOrTell(Batch& b, const std::string& name, LoadedFile& f) {
    std::string why;
    if (!loadDownloadFile(name, f, why)) {
        tell(b, name, why);
        return false;
    }
    if (!f.whole)
        tell(b, name, "longer than a download file can be: only its first " + std::to_string(LineTableCapacity) +
                          " lines are taken");
    return true;
}

// Standard output as a text stream: LF becomes CR LF, as in PRINTOUT.TXT, unless the
// text carries its own line ends.
TextWriter writerOn(std::FILE* file, bool plainLineEnds) {
    std::fflush(file);   // whatever the stream holds goes first
    TextWriter w;
    w.fd = ::fileno(file);
    w.plainLineEnds = plainLineEnds;
    return w;
}

bool outputWritten(Batch& b, TextWriter& w) {
    if (flushWriter(w)) return true;
    tell(b, "standard output", "could not be written (" + systemError(w.lastErrno) + ")");
    return false;
}

void printFiles(Batch& b, const CommandLine& cl) {
    TextWriter out = writerOn(b.out, false);
    for (const std::string& name : cl.operands) {
        LoadedFile f;
        if (!loadOrTell(b, name, f)) continue;
        TextReader reader;
        if (!openTextReader(reader, f.path)) {
            tell(b, name, "cannot be read (" + systemError(errno) + ")");
            continue;
        }
        // As the print after viewing: the layout is the detailed one only for history files.
        PrintedFile printed{f.header, f.kind, cl.detailed && f.kind == 'H', f.table.lineCount};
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

void rebuildFolderIndex(Batch& b, const CommandLine& cl) {
    const std::string folder = cl.operands.empty() ? "." : cl.operands.front();
    const std::string previous = currentFolder();
    if (!enterFolderToIndex(b, folder)) {
        changeFolder(previous);
        return;
    }
    std::string lines;
    TextWriter index;
    bool indexOpen = openAtomicWriter(index, IndexFileName);
    int indexError = index.lastErrno;
    for (const std::string& name : listFolder(".")) {
        RebuildEntry entry;
        if (!readRebuildEntry(name, entry)) continue;
        lines += indexLineText(entry.record);
        if (indexOpen) writeIndexLine(index, entry.record);
    }
    if (indexOpen && !commitWriter(index)) {
        indexOpen = false;
        indexError = index.lastErrno;
    }
    changeFolder(previous);
    // Written when it can be: the lines are the answer either way, so this is a warning.
    if (!indexOpen)
        std::fprintf(b.err, "vantolix: %s/%s could not be written (%s); its lines are printed all the same\n",
                     folder.c_str(), IndexFileName, systemError(indexError).c_str());
    TextWriter out = writerOn(b.out, true);
    writeText(out, lines);
    outputWritten(b, out);
}

// ---- --export -------------------------------------------------------------------------

std::string exportLine(const CommandLine& cl, ExportRow row) {
    for (ExportValue& v : row) v.text = utf8FromCp437(v.text);
    if (cl.format == ExportFormat::JsonLines) return jsonLine(exportColumnNames(), row);
    std::vector<std::string> fields;
    for (const ExportValue& v : row) fields.push_back(v.text);
    return csvLine(fields);
}

void exportFiles(Batch& b, const CommandLine& cl) {
    TextWriter out = writerOn(b.out, true);   // the lines carry their own ends (CR LF in CSV)
    if (cl.format == ExportFormat::Csv) writeText(out, csvLine(exportColumnNames()));
    for (const std::string& name : cl.operands) {
        LoadedFile f;
        if (!loadOrTell(b, name, f)) continue;
        for (const ExportRow& row : exportRows(name, f.table, f.kind)) writeText(out, exportLine(cl, row));
        if (!outputWritten(b, out)) return;
    }
    if (cl.operands.empty()) outputWritten(b, out);
}

}  // namespace

int runBatch(const CommandLine& cl, std::FILE* out, std::FILE* err) {
    Batch b{out, err};
    switch (cl.action) {
    case CommandAction::Print: printFiles(b, cl); break;
    case CommandAction::Index: rebuildFolderIndex(b, cl); break;
    case CommandAction::Export: exportFiles(b, cl); break;
    default: return BatchFailed;
    }
    return b.status;
}
