// The hook between a download and the fleet database.
#include "app/download_import.h"

#include <string>
#include <vector>

#include "app/fleet_batch.h"
#include "console/cp437.h"
#include "fleet/fleet_engine.h"
#include "fleet/import_session.h"
#include "fleet/postgres_engine.h"
#include "frame/program_state.h"
#include "frame/screen_frame.h"
#include "platform/folder_ops.h"

namespace {

constexpr std::size_t StatusWidth = 78;  // from column 2; writing column 80 would wrap the row away

struct KindFiles {
    FileKind kind;
    // Written in capitals, but savedFiles looks the names up in either case.
    std::vector<const char*> extensions;
};

// What a download of each kind saves.
const KindFiles SavedFiles[] = {
    {FileKind::History, {"HIS"}},
    {FileKind::OldError, {"OLD"}},
    {FileKind::Error, {"ERR", "STR"}},
    {FileKind::Start, {"ERR", "STR"}},
};

std::string utf8Of(const std::string& bytes) { return cp437ToUtf8(bytes); }

// Cuts the text to the width in bytes, so a long reason loses its end. The window is saved and put
// back around showStatus, so the dialogue on the screen goes on where it was.
void tellOnStatusLine(Console& c, const std::string& text) {
    std::string shown = text.size() > StatusWidth ? text.substr(0, StatusWidth) : text;
    WindowSave at;
    saveWindow(c, at);
    showStatus(c, shown.c_str(), StatusAlert);
    restoreWindow(c, at);
}

// The reason alone: the COM port question's screen has shown the database already.
std::string withoutTarget(const std::string& error, const std::string& target) {
    // The error may name the target as it was given or in the form postgresTargetName makes, so
    // both are tried. rfind with position 0 matches only at the very start. "fleet.sqlite: locked"
    // becomes "locked", as the 2 skips the colon and the space.
    for (const std::string& named : {target, postgresTargetName(target)})
        if (error.rfind(named + ": ", 0) == 0) return error.substr(named.size() + 2);
    return error;
}

// Relies on lastFileName and fileKind naming the finished download, so nameLastDownloadFile has to
// run first. Error and Start both give the ERR and the STR file.
std::vector<std::string> savedFiles(const ViewerState& view) {
    std::vector<std::string> names;
    for (const KindFiles& kind : SavedFiles)
        if (kind.kind == view.fileKind)
            for (const char* extension : kind.extensions) {
                // The current folder is searched, and the name is taken as it is spelled there. A
                // file that is not found is left out without a message.
                std::string name = findNameIgnoringCase(".", view.lastFileName.str() + "." + extension);
                if (!name.empty()) names.push_back(name);
            }
    return names;
}

}  // namespace

// Only names the database and does not open it, so one that cannot be reached is first noticed at
// the import.
void showFleetDatabase(Console& c) {
    FleetEnvironment env = fleetEnvironmentNow();
    std::string target = defaultFleetTarget(env);
    std::string shown = fleetImportTurnedOff(env)  ? std::string("off (downloads are not imported)")
                        : isPostgresTarget(target) ? postgresTargetName(target)
                                                   : target;
    printMessageLine(c, " Fleet database: " + shown);
    printText(c, "\r\n");
}

void importSavedDownload(Console& c, const ViewerState& view) {
    FleetEnvironment env = fleetEnvironmentNow();
    if (fleetImportTurnedOff(env)) return;
    std::vector<std::string> files = savedFiles(view);
    // With nothing to import, no session is opened.
    if (files.empty()) return;
    ImportSession session;
    std::string error;
    const std::string target = defaultFleetTarget(env);
    if (!openImportSession(target, currentRunInfo(programVersion()), session, error)) {
        tellOnStatusLine(c, "Fleet database not updated: " + withoutTarget(error, target));
        return;
    }
    for (const std::string& file : files) {
        ImportResult result = importFileInSession(session, file, utf8Of);
        if (result.outcome == ImportOutcome::Failed) {
            tellOnStatusLine(c, "Fleet database not updated: " + result.error);
            // Stops at the first failure: when the ERR file fails, the STR file is not tried, and
            // the reason stays on the status line.
            return;
        }
    }
}
