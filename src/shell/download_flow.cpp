// One download: COM port, folder, dialogue, connection, sequence, files, break.
#include "shell/download_flow.h"

#include "config/download_folder.h"
#include "download/dialogue.h"
#include "download/file_writer.h"
#include "link/download_sequence.h"
#include "link/handshake.h"
#include "link/serial_port.h"
#include "shell/console_control.h"
#include "shell/prompts.h"
#include "shell/screen_frame.h"

// Runs one download from the questions to the written files. The prompts are called in a fixed
// order even after an abort; just entering the folder is skipped here. The sequence, the files and
// the break follow when ps.linkUp is set. With an abort pending, the view question is not asked.
void runDownload(ProgramState& ps) {
    drawBanner(ps.console, false);
    if (ps.options.simulate) markSimulatedModule(ps.console);
    askComPort(ps);
    noteControlDevice(ps);
    promptDownloadFolder(ps);
    if (!ps.abortRequested) enterDownloadFolder(ps);
    promptDownloadDate(ps);
    promptOwnerName(ps);
    promptHeaterSerial(ps);
    promptModuleSerial(ps);
    establishConnection(ps);
    if (ps.linkUp) {
        if (ps.abortRequested) return;
        downloadSequence(ps);
        writeDownloadFiles(ps);
        breakConnection(ps);
    }
    if (ps.abortRequested) return;
    askViewNow(ps);
}
