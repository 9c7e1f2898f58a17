// VANTOLIX.IND rebuilt from the download files of the current folder: one line per
// accepted file, in the order the folder lists them, taken from the file's first five
// lines; the summary lines give the fleet's flame and total hours on the same pass.
// Temporary files of saves that a killed program left behind are removed first.
#include "index/index_rebuild.h"

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "frame/screen_frame.h"
#include "index/index_table.h"
#include "platform/folder_ops.h"
#include "records/rebuild_reading.h"
#include "platform/ascii.h"
#include "frame/program_state.h"

namespace {

constexpr std::size_t SerialChars = 8;
constexpr const char* SavedExtensions[] = {"ERR", "STR", "OLD", "HIS"};

void showStatusKeepingWindow(Console& c, const char* text, int kind) {
    WindowSave at;
    saveWindow(c, at);
    showStatus(c, text, kind);
    restoreWindow(c, at);
}

// A name the program saves into a download folder: the index or a download file.
bool isSavedName(const std::string& name) {
    if (name == IndexFileName) return true;
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot > SerialChars) return false;
    if (upperAscii(name[0]) != 'C') return false;
    for (const char* extension : SavedExtensions)
        if (equalIgnoringCase(name.substr(dot + 1), extension)) return true;
    return false;
}

void removeAbandonedSaves(const std::vector<TemporaryFile>& temporaries) {
    for (const TemporaryFile& t : temporaries)
        if (isSavedName(t.finalName)) removeAbandonedTemporaryFile(".", t.name);
}

// The record of an index line as reading the file gives it back (values cut to their
// fields, commas in a value splitting it), line end stripped as the reader strips it.
void keepAsReadBack(std::vector<IndexRecord>& records, std::string_view line) {
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    IndexRecord record;
    if (readIndexLine(line, record)) records.push_back(record);
}

}  // namespace

FolderScan scanDownloadFolder() {
    std::vector<std::string> names;
    std::vector<TemporaryFile> temporaries;
    listFolderAndTemporaryFiles(".", names, temporaries);
    removeAbandonedSaves(temporaries);
    FolderScan scan;
    for (const std::string& name : names) {
        RebuildEntry entry;
        std::string why;
        RebuildRead read = readRebuildEntry(name, entry, why);
        if (read == RebuildRead::Taken) scan.entries.push_back(std::move(entry));
        else if (read == RebuildRead::LeftOut) scan.leftOut.push_back({name, why});
    }
    return scan;
}

void rebuildIndex(Console& c, IndexState& index, FileFaults& faults) {
    index.fleetTotalHours = 0.0;
    index.fleetFlameHours = 0.0;
    index.notSavedToldIn.clear();
    showStatusKeepingWindow(c, "Creating Index ...", StatusNotice);
    FolderScan scan = scanDownloadFolder();
    index.filesNotRead.clear();
    for (const LeftOutFile& f : scan.leftOut) index.filesNotRead.push_back(f.name + ": " + f.why);
    // The records are kept as their lines read back, so that the index of this run need
    // not read the file again, and works when it cannot be written.
    std::vector<IndexRecord> records;
    std::string text;
    for (const RebuildEntry& entry : scan.entries) {
        if (entry.hasHours) addFleetHours(index, entry.flameHours, entry.totalHours);
        const std::string line = indexLineText(entry.record);
        keepAsReadBack(records, line);
        text += line;
    }
    TextWriter out;
    bool writing = openAtomicWriter(out, IndexFileName, &faults);
    const char* failure = writing ? nullptr : "INDEX MISSING";
    int reason = out.lastErrno;
    if (writing && writeText(out, text) < 0) {
        reason = out.lastErrno;
        abandonWriter(out);
        writing = false;
        failure = "INDEX FULL";
    }
    // Most write failures surface only here, when the buffered lines reach the disk.
    if (writing && !commitWriter(out)) {
        reason = out.lastErrno;
        failure = "INDEX FULL";
    }
    index.rebuilt = std::move(records);
    index.fromRebuild = true;
    if (failure != nullptr) tellIndexNotSaved(c, index, failure, reason);
    else if (out.landedUnconfirmed) tellIndexUnconfirmed(c, index, out.lastErrno);
}

void tellFilesNotRead(Console& c, IndexState& index) {
    constexpr std::size_t NamedAtMost = 5;  // the rest is counted, so the prompt stays in view
    const std::vector<std::string>& files = index.filesNotRead;
    for (std::size_t i = 0; i < files.size() && i < NamedAtMost; ++i)
        printText(c, "\r\n Not read: %s", files[i].c_str());
    if (files.size() > NamedAtMost) printText(c, "\r\n Not read: %zu more files", files.size() - NamedAtMost);
    if (!files.empty()) printText(c, "\r\n");
    index.filesNotRead.clear();
}
