// One download: COM port, folder, dialogue, connection, sequence, files, break.
#include "app/download_flow.h"

#include "app/download_import.h"
#include "app/view_flow.h"
#include "config/download_folder.h"
#include "config/remembered_ports.h"
#include "download/dialogue.h"
#include "download/file_writer.h"
#include "link/download_sequence.h"
#include "link/handshake.h"
#include "frame/serial_port.h"
#include "frame/console_control.h"
#include "frame/prompts.h"
#include "frame/screen_frame.h"
#include "app/trace_option.h"
#include "console/enlarge_request.h"
#include "frame/program_state.h"

namespace {

void downloadSteps(ProgramState& ps) {
    drawBanner(ps.console, false);
    if (ps.options.simulate) markSimulatedModule(ps.console);
    showFleetDatabase(ps.console);
    askComPort(ps);
    rememberPortInUse(ps);
    noteControlDevice(ps.port);
    chooseDownloadFolder(ps);
    promptDownloadDate(ps);
    promptOwnerName(ps);
    promptHeaterSerial(ps);
    promptModuleSerial(ps);
    // Once the module answers, the download goes all the way to breaking the connection;
    // what came of each step is told on the screen, and the files show what was saved.
    if (establishConnection(ps) != LinkOutcome::Done) return;
    downloadSequence(ps);
    const SaveOutcome saved = writeDownloadFiles(ps);
    if (saved == SaveOutcome::Done || saved == SaveOutcome::NotSaved) nameLastDownloadFile(ps.view, ps.files);
    const bool stands = saved == SaveOutcome::Done || saved == SaveOutcome::RecordsUnusable;
    breakConnection(ps, stands ? BreakWait::ForTheModule : BreakWait::None);
    tellTraceFailure(ps);
    // Only files this download saved go to the fleet database: records that could not
    // be written leave the previous download's files under the last name.
    if (saved == SaveOutcome::Done) importSavedDownload(ps.console, ps.view);
    // The user may still stop at the break, before the question.
    if (!stands || ps.abortRequested) return;
    if (askViewNow(ps)) viewDownloadFile(ps, ViewLastFile);
}

}  // namespace

void runDownload(ProgramState& ps) {
    const char* before = setEscAction(ps.console, EscStopsTheDownload);
    downloadSteps(ps);
    setEscAction(ps.console, before);
}
