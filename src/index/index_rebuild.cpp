// VANTOLIX.IND rebuilt from the download files of the current folder: one line per
// accepted file, in the order the folder lists them, taken from the file's first five
// lines; the summary lines give the fleet's flame and total hours on the same pass.
#include "index/index_rebuild.h"

#include <cmath>
#include <string>

#include "frame/screen_frame.h"
#include "index/index_table.h"
#include "platform/folder_ops.h"
#include "records/rebuild_reading.h"

namespace {

void showStatusKeepingWindow(Console& c, const char* text, int kind) {
    WindowSave at;
    saveWindow(c, at);
    showStatus(c, text, kind);
    restoreWindow(c, at);
}

// A file whose hours would carry a sum past the largest number (a damaged file) adds
// nothing: the fleet's figures stay finite.
void addFleetHours(ProgramState& ps, const RebuildEntry& entry) {
    double flame = ps.fleetFlameHours + entry.flameHours;
    double total = ps.fleetTotalHours + entry.totalHours;
    if (!std::isfinite(flame) || !std::isfinite(total)) return;
    ps.fleetFlameHours = flame;
    ps.fleetTotalHours = total;
}

}  // namespace

void rebuildIndex(ProgramState& ps) {
    ps.fleetTotalHours = 0.0;
    ps.fleetFlameHours = 0.0;
    showStatusKeepingWindow(ps.console, "Creating Index ...", StatusNotice);
    TextWriter out;
    if (!openAtomicWriter(out, IndexFileName)) return;
    for (const std::string& name : listFolder(".")) {
        RebuildEntry entry;
        if (!readRebuildEntry(name, entry)) continue;
        if (entry.hasHours) addFleetHours(ps, entry);
        if (writeIndexLine(out, entry.record) < 0) {
            abandonWriter(out);
            showStatusKeepingWindow(ps.console, "INDEX FULL", StatusAlert);
            return;
        }
    }
    // Most write failures surface only here, when the buffered lines reach the disk.
    if (!commitWriter(out)) showStatusKeepingWindow(ps.console, "INDEX FULL", StatusAlert);
}
