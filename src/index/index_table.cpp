// The index table in memory and its file VANTOLIX.IND: loading, ordering, recording the
// current download, writing back.
#include "index/index_table.h"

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

namespace {

constexpr int SerialCompareLength = 8;
constexpr int WorkWindowRows = 20;
constexpr const char* LowMemoryMessage = "Index incomplete - LOW MEMORY - Press any key to continue";

void restoreWorkWindow(ProgramState& ps) { setWindow(ps.console, 1, 5, 80, 24); }

// Back from the status row (the save at the end shows its status first); a caller in
// the work window keeps its cursor, so nothing printed is written over.
void leaveStatusRow(ProgramState& ps) {
    if (ps.console.windowTop == ps.console.windowBottom) restoreWorkWindow(ps);
}

// Any key goes on; an extended key is taken whole, so its second code cannot turn up as
// a typed character at the next prompt.
void reportLowMemory(ProgramState& ps) {
    showStatus(ps.console, LowMemoryMessage, StatusAlert);
    restoreWorkWindow(ps);
    int key = readKey(ps.console);
    if (key == ExtendedLeadZero || key == ExtendedLeadE0) readKey(ps.console);
}

// The figure told for a table too large for an int is held at the largest int.
int clampedToInt(std::size_t value) {
    return value > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(value);
}

// The one place the table grows. False when the allocator refuses the larger table.
bool appendRecord(ProgramState& ps, const IndexRecord& record) {
    try {
        ps.indexTable.push_back(record);
    } catch (const std::bad_alloc&) {
        return false;
    }
    ps.indexCount = static_cast<int>(ps.indexTable.size());
    return true;
}

bool inIndexOrder(const IndexRecord& a, const IndexRecord& b) {
    // strcmp compares as unsigned bytes, and a prefix comes first.
    int byOwner = std::strcmp(a.owner.c_str(), b.owner.c_str());
    if (byOwner != 0) return byOwner < 0;
    return std::strcmp(a.moduleSerial.c_str(), b.moduleSerial.c_str()) < 0;
}

char upperAscii(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch; }

bool sameModuleSerial(const char* a, const char* b) {
    for (int i = 0; i < SerialCompareLength; ++i) {
        if (upperAscii(a[i]) != upperAscii(b[i])) return false;
        if (a[i] == '\0') return true;
    }
    return true;
}

const char* kindForLetter(char letter) {
    if (letter == 'H') return "HIS";
    if (letter == 'O') return "OLD";
    return "E/S";
}

// One record into the table. False when the table has no room for it (told, with the
// figures where the caller's cursor was).
bool importRecord(ProgramState& ps, const IndexRecord& record, const WindowSave& caller) {
    if (appendRecord(ps, record)) return true;
    const std::size_t records = ps.indexTable.size() + 1;
    restoreWindow(ps.console, caller);
    printText(ps.console, "Index Table size: %d No of records: %d\r\n", clampedToInt(records * sizeof(IndexRecord)),
              clampedToInt(records));
    reportLowMemory(ps);
    return false;
}

// One line of the index into the table; a blank line holds no entry.
bool importLine(ProgramState& ps, const std::string& line, const WindowSave& caller) {
    IndexRecord record;
    if (!readIndexLine(line, record)) return true;
    return importRecord(ps, record, caller);
}

// The records the rebuild kept: into an empty table whole, otherwise one by one.
void importRebuiltRecords(ProgramState& ps, const WindowSave& caller) {
    if (ps.indexTable.empty()) {
        ps.indexTable.swap(ps.rebuiltIndex);
    } else {
        for (const IndexRecord& record : ps.rebuiltIndex)
            if (!importRecord(ps, record, caller)) break;
    }
    std::vector<IndexRecord>().swap(ps.rebuiltIndex);
    ps.indexFromRebuild = false;
}

}  // namespace

void importIndex(ProgramState& ps) {
    WindowSave caller;   // the low-memory figures go where the caller's cursor was
    saveWindow(ps.console, caller);
    showStatus(ps.console, "Importing Index ...", StatusNotice);
    if (ps.indexFromRebuild) {
        importRebuiltRecords(ps, caller);
    } else {
        TextReader reader;
        if (openTextReader(reader, resolveNameIgnoringCase(IndexFileName))) {
            std::string line;
            while (readTextChunk(reader, line, IndexReadChunk)) {
                // Only the line end goes: a CR before it belongs to the last value.
                if (!line.empty() && line.back() == '\n') line.pop_back();
                if (!importLine(ps, line, caller)) break;
            }
            closeTextReader(reader);
        }
    }
    ps.indexCount = static_cast<int>(ps.indexTable.size());
    sortIndex(ps);
    ps.indexChanged = true;
}

void sortIndex(ProgramState& ps) {
    // A stable order keeps records that agree in both keys as the file had them.
    std::stable_sort(ps.indexTable.begin(), ps.indexTable.end(), inIndexOrder);
}

void addToIndex(ProgramState& ps) {
    IndexRecord record;
    record.owner = ps.ownerName.view();
    record.downloadDate = ps.downloadDate.view();
    record.heaterSerial = ps.heaterSerial.view();
    record.moduleSerial = ps.moduleSerial.view();
    record.kind = kindForLetter(ps.fileKindLetter);
    auto match = std::find_if(ps.indexTable.begin(), ps.indexTable.end(), [&](const IndexRecord& r) {
        return sameModuleSerial(r.moduleSerial.c_str(), record.moduleSerial.c_str());
    });
    if (match != ps.indexTable.end()) *match = record;
    else if (!appendRecord(ps, record)) reportLowMemory(ps);
    sortIndex(ps);
    ps.indexChanged = true;
}

void saveIndex(ProgramState& ps) {
    TextWriter writer;
    if (!openAtomicWriter(writer, IndexFileName, &ps.fileFaults)) {
        tellIndexNotSaved(ps, "INDEX MISSING", writer.lastErrno);
        leaveStatusRow(ps);
        return;
    }
    bool written = true;
    for (const IndexRecord& record : ps.indexTable) {
        if (writeIndexLine(writer, record) < 0) {
            written = false;
            break;
        }
    }
    // A file that could not be completed is not put in place: the old one stays.
    if (!written) abandonWriter(writer);
    else written = commitWriter(writer);
    if (!written) tellIndexNotSaved(ps, "INDEX FULL", writer.lastErrno);
    else if (writer.landedUnconfirmed) tellIndexUnconfirmed(ps, writer.lastErrno);
    if (!written || writer.landedUnconfirmed) leaveStatusRow(ps);
}

namespace {

// What became of a save of the index, once per folder: the status line's word, the
// message with its reason, and a key.
void tellIndexSave(ProgramState& ps, const char* status, int kind, const std::string& headline, int reason,
                   const char* consequence) {
    const std::string folder = currentFolder();
    if (ps.indexNotSavedToldIn == folder) return;
    ps.indexNotSavedToldIn = folder;
    WindowSave at;
    saveWindow(ps.console, at);
    showStatus(ps.console, status, kind);
    restoreWindow(ps.console, at);
    if (at.windowTop == at.windowBottom) {
        // Called right after a status text (the save at the end): the work window, from
        // its bottom row.
        restoreWorkWindow(ps);
        gotoXY(ps.console, 1, WorkWindowRows);
    }
    printMessageLine(ps.console, headline);
    printMessageLine(ps.console, std::string(15, ' ') + std::strerror(reason));
    printMessageLine(ps.console, std::string(15, ' ') + consequence);
    printText(ps.console, "\r\n               Press any key to continue\r\n");
    int key = readKey(ps.console);
    if (key == ExtendedLeadZero || key == ExtendedLeadE0) readKey(ps.console);
}

}  // namespace

void tellIndexNotSaved(ProgramState& ps, const char* status, int reason) {
    tellIndexSave(ps, status, StatusAlert,
                  std::string(" *** ERROR *** ") + IndexFileName + " cannot be saved in " + currentFolder(), reason,
                  "The index list still works: it is kept in memory for this run");
}

void tellIndexUnconfirmed(ProgramState& ps, int reason) {
    tellIndexSave(ps, "INDEX SAVED, NOT CONFIRMED", StatusNotice,
                  std::string(" *** WARNING *** ") + IndexFileName + " is saved in " + currentFolder(), reason,
                  "but this disk did not confirm that it will stay there");
}

void freeIndex(ProgramState& ps) {
    std::vector<IndexRecord>().swap(ps.indexTable);
    ps.indexCount = 0;
}
