// The index table in memory and its file VANTOLIX.IND: loading, ordering, recording the
// current download, writing back.
#include "index/index_table.h"

#include <cmath>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "console/key_input.h"
#include "platform/folder_ops.h"
#include "frame/screen_frame.h"
#include "platform/ascii.h"
#include "frame/program_state.h"

namespace {

constexpr int SerialCompareLength = 8;
constexpr int WorkWindowRows = 20;
constexpr const char* LowMemoryMessage = "Index incomplete - LOW MEMORY - Press any key to continue";

void restoreWorkWindow(Console& c) { setWindow(c, 1, 5, 80, 24); }

// Back from the status row (the save at the end shows its status first); a caller in
// the work window keeps its cursor, so nothing printed is written over.
void leaveStatusRow(Console& c) {
    if (c.windowTop == c.windowBottom) restoreWorkWindow(c);
}

// Any key goes on; an extended key is taken whole, so its second code cannot turn up as
// a typed character at the next prompt.
void reportLowMemory(Console& c) {
    showStatus(c, LowMemoryMessage, StatusAlert);
    restoreWorkWindow(c);
    int key = readKey(c);
    if (key == ExtendedLeadZero || key == ExtendedLeadE0) readKey(c);
}

// The figure told for a table too large for an int is held at the largest int.
int clampedToInt(std::size_t value) {
    return value > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(value);
}

// The one place the table grows. False when the allocator refuses the larger table.
bool appendRecord(IndexState& index, const IndexRecord& record) {
    try {
        index.table.push_back(record);
    } catch (const std::bad_alloc&) {
        return false;
    }
    index.count = static_cast<int>(index.table.size());
    return true;
}

bool inIndexOrder(const IndexRecord& a, const IndexRecord& b) {
    // strcmp compares as unsigned bytes, and a prefix comes first.
    int byOwner = std::strcmp(a.owner.c_str(), b.owner.c_str());
    if (byOwner != 0) return byOwner < 0;
    return std::strcmp(a.moduleSerial.c_str(), b.moduleSerial.c_str()) < 0;
}


// The kind an index line gives a download: a kind 2 module's error and start files
// share one line.
const char* indexKindOf(FileKind kind) {
    if (kind == FileKind::History || kind == FileKind::OldError) return extensionOf(kind);
    return "E/S";
}

// One record into the table. False when the table has no room for it (told, with the
// figures where the caller's cursor was).
bool importRecord(Console& c, IndexState& index, const IndexRecord& record, const WindowSave& caller) {
    if (appendRecord(index, record)) return true;
    const std::size_t records = index.table.size() + 1;
    restoreWindow(c, caller);
    printText(c, "Index Table size: %d No of records: %d\r\n", clampedToInt(records * sizeof(IndexRecord)),
              clampedToInt(records));
    reportLowMemory(c);
    return false;
}

// One line of the index into the table; a blank line holds no entry.
bool importLine(Console& c, IndexState& index, const std::string& line, const WindowSave& caller) {
    IndexRecord record;
    if (!readIndexLine(line, record)) return true;
    return importRecord(c, index, record, caller);
}

// The records the rebuild kept: into an empty table whole, otherwise one by one.
void importRebuiltRecords(Console& c, IndexState& index, const WindowSave& caller) {
    if (index.table.empty()) {
        index.table.swap(index.rebuilt);
    } else {
        for (const IndexRecord& record : index.rebuilt)
            if (!importRecord(c, index, record, caller)) break;
    }
    std::vector<IndexRecord>().swap(index.rebuilt);
    index.fromRebuild = false;
}

}  // namespace

bool sameModuleSerial(const char* a, const char* b) {
    for (int i = 0; i < SerialCompareLength; ++i) {
        if (upperAscii(a[i]) != upperAscii(b[i])) return false;
        if (a[i] == '\0') return true;
    }
    return true;
}

void importIndex(Console& c, IndexState& index) {
    WindowSave caller;  // the low-memory figures go where the caller's cursor was
    saveWindow(c, caller);
    showStatus(c, "Importing Index ...", StatusNotice);
    if (index.fromRebuild) {
        importRebuiltRecords(c, index, caller);
    } else {
        TextReader reader;
        if (openTextReader(reader, resolveNameIgnoringCase(IndexFileName))) {
            std::string line;
            while (readTextChunk(reader, line, IndexReadChunk)) {
                // Only the line end goes: a CR before it belongs to the last value.
                if (!line.empty() && line.back() == '\n') line.pop_back();
                if (!importLine(c, index, line, caller)) break;
            }
            closeTextReader(reader);
        }
    }
    index.count = static_cast<int>(index.table.size());
    sortIndex(index);
    index.changed = true;
}

void sortIndex(IndexState& index) {
    // A stable order keeps records that agree in both keys as the file had them.
    std::stable_sort(index.table.begin(), index.table.end(), inIndexOrder);
}

void addToIndex(ProgramState& ps) {
    IndexRecord record;
    record.owner = ps.download.ownerName.view();
    record.downloadDate = ps.download.downloadDate.view();
    record.heaterSerial = ps.files.heaterSerial.view();
    record.moduleSerial = ps.files.moduleSerial.view();
    record.kind = indexKindOf(ps.files.kind);
    putInIndex(ps.console, ps.index, record);
}

void putInIndex(Console& c, IndexState& index, const IndexRecord& record) {
    auto match = std::find_if(index.table.begin(), index.table.end(), [&](const IndexRecord& r) {
        return sameModuleSerial(r.moduleSerial.c_str(), record.moduleSerial.c_str());
    });
    if (match != index.table.end()) *match = record;
    else if (!appendRecord(index, record)) reportLowMemory(c);
    sortIndex(index);
    index.changed = true;
}

void addFleetHours(IndexState& index, double flameHours, double totalHours) {
    double flame = index.fleetFlameHours + flameHours;
    double total = index.fleetTotalHours + totalHours;
    if (!std::isfinite(flame) || !std::isfinite(total)) return;
    index.fleetFlameHours = flame;
    index.fleetTotalHours = total;
}

void saveIndex(Console& c, IndexState& index, FileFaults& faults) {
    TextWriter writer;
    if (!openAtomicWriter(writer, IndexFileName, &faults)) {
        tellIndexNotSaved(c, index, "INDEX MISSING", writer.lastErrno);
        leaveStatusRow(c);
        return;
    }
    bool written = true;
    for (const IndexRecord& record : index.table) {
        if (writeIndexLine(writer, record) < 0) {
            written = false;
            break;
        }
    }
    // A file that could not be completed is not put in place: the old one stays.
    if (!written) abandonWriter(writer);
    else written = commitWriter(writer);
    if (!written) tellIndexNotSaved(c, index, "INDEX FULL", writer.lastErrno);
    else if (writer.landedUnconfirmed) tellIndexUnconfirmed(c, index, writer.lastErrno);
    if (!written || writer.landedUnconfirmed) leaveStatusRow(c);
}

namespace {

// What became of a save of the index, once per folder: the status line's word, the
// message with its reason, and a key.
void tellIndexSave(Console& c, IndexState& index, const char* status, int kind, const std::string& headline, int reason,
                   const char* consequence) {
    const std::string folder = currentFolder();
    if (index.notSavedToldIn == folder) return;
    index.notSavedToldIn = folder;
    WindowSave at;
    saveWindow(c, at);
    showStatus(c, status, kind);
    restoreWindow(c, at);
    if (at.windowTop == at.windowBottom) {
        // Called right after a status text (the save at the end): the work window, from
        // its bottom row.
        restoreWorkWindow(c);
        gotoXY(c, 1, WorkWindowRows);
    }
    printMessageLine(c, headline);
    printMessageLine(c, std::string(15, ' ') + std::strerror(reason));
    printMessageLine(c, std::string(15, ' ') + consequence);
    printText(c, "\r\n               Press any key to continue\r\n");
    int key = readKey(c);
    if (key == ExtendedLeadZero || key == ExtendedLeadE0) readKey(c);
}

}  // namespace

void tellIndexNotSaved(Console& c, IndexState& index, const char* status, int reason) {
    tellIndexSave(c, index, status, StatusAlert,
                  std::string(" *** ERROR *** ") + IndexFileName + " cannot be saved in " + currentFolder(), reason,
                  "The index list still works: it is kept in memory for this run");
}

void tellIndexUnconfirmed(Console& c, IndexState& index, int reason) {
    tellIndexSave(c, index, "INDEX SAVED, NOT CONFIRMED", StatusNotice,
                  std::string(" *** WARNING *** ") + IndexFileName + " is saved in " + currentFolder(), reason,
                  "but this disk did not confirm that it will stay there");
}

void freeIndex(IndexState& index) {
    std::vector<IndexRecord>().swap(index.table);
    index.count = 0;
}
