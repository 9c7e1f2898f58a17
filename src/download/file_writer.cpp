// Writing a finished download into its files, adding its hours to the fleet totals and
// entering it in the index.
#include "download/file_writer.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "console/key_input.h"
#include "download/file_open.h"
#include "records/record_layout.h"
#include "index/index_table.h"
#include "frame/prompts.h"
#include "frame/screen_frame.h"
#include "frame/trace_log.h"

namespace {

struct DownloadFileKind {
    const char* extension;
    const char* message;
    SummaryHours (*writeSummary)(const DownloadContents&, TextWriter&);
    int (*writeRecords)(const DownloadContents&, TextWriter&);
    bool addsHours;   // the start file shares its download's hours with the error file
};

const DownloadFileKind OldErrorFile = {".OLD", "\r\n Creating VCM Old Error File: %s  [Esc to abort]",
                                       writeSummaryLine, writeOldErrorRecords, true};
const DownloadFileKind ErrorFile = {".ERR", "\r\n Creating VCM Error File: %s  [Esc to abort]", writeSummaryLine,
                                    writeErrorRecords, true};
const DownloadFileKind StartFile = {".STR", "\r\n Creating VCM Start File: %s  [Esc to abort]", writeSummaryLine,
                                    writeStartRecords, false};
const DownloadFileKind HistoryFile = {".HIS", "\r\n Creating VCM History File: %s  [Esc to abort]",
                                      writeHistorySummary, writeHistoryRecords, true};

struct DownloadPlan {
    std::vector<const DownloadFileKind*> files;
    char kindLetter = 0;
};

// The files a download gives, from the module kind and the record block's flags. A kind 2
// block whose byte 2044 is not 0, or a module of no known kind, gives none.
DownloadPlan planFor(const ProgramState& ps) {
    DownloadPlan plan;
    if (ps.moduleKind == 3) {
        plan.files = {&HistoryFile};
        plan.kindLetter = 'H';
    } else if (ps.moduleKind == 2 && ps.RecordBlock[RecordUnusableAt] == 0) {
        if (ps.RecordBlock[RecordNextStartAt] == 0) {
            plan.files = {&OldErrorFile};
            plan.kindLetter = 'O';
        } else {
            plan.files = {&ErrorFile, &StartFile};
            plan.kindLetter = 'E';
        }
    }
    return plan;
}

// The notice for bad data or an abort, with its cause: the link error that ended the
// download (its reason stays on screen until a key is pressed), the user's own Esc, or
// bad data. True when the user overrides it with Alt+J.
bool overrideInterruptedNotice(ProgramState& ps, bool stoppedByUser) {
    printText(ps.console, "\r\n\r\n *** ERROR *** DOWNLOAD PROCESS INTERRUPTED!");
    // The status line's verdict on bad data gives way to the key help, so it is said here.
    const char* cause = !ps.linkFailureReason.empty()   ? ps.linkFailureReason.c_str()
                        : !stoppedByUser && !ps.dataValid ? StatusBadData
                                                          : nullptr;
    if (cause != nullptr) printText(ps.console, "\r\n *** ERROR *** %s", cause);
    if (stoppedByUser) {
        printText(ps.console, "\r\n               The download was stopped by the user");
    } else {
        printText(ps.console, "\r\n               Please check your serial cable connection");
        printText(ps.console, "\r\n               and Velthar Control Module power connection and start again");
    }
    WindowSave work;
    saveWindow(ps.console, work);
    showStatus(ps.console, StatusContinue, StatusInfo);
    restoreWindow(ps.console, work);
    traceEvent(ps.trace, TraceResult, "DOWNLOAD PROCESS INTERRUPTED");
    discardTypedKeys(ps.console);   // Alt+J typed before the notice showed overrides nothing
    int key = readKey(ps.console);
    if (key != ExtendedLeadZero && key != ExtendedLeadE0) return false;
    int second = readKey(ps.console);
    bool overridden = key == ExtendedLeadZero && second == CodeAltJ;
    if (overridden) traceEvent(ps.trace, TraceKey, "Alt+J (write the files anyway)");
    return overridden;
}

void traceOutcome(ProgramState& ps, const TextWriter& writer, bool landed) {
    const char* name = ps.downloadFileName.c_str();
    if (landed) traceEventf(ps.trace, TraceFiles, "written %s", name);
    else if (writer.lastErrno != 0) traceEventf(ps.trace, TraceFiles, "failed %s: %s", name, std::strerror(writer.lastErrno));
    else traceEventf(ps.trace, TraceFiles, "declined %s (not replaced)", name);
}

// What became of one download file: it landed, the user chose not to write it (Esc in
// the existing-file dialogue), or the system refused it (a full disk, no right to write).
enum class FileOutcome { Landed, Declined, Failed };

FileOutcome writeOneFile(ProgramState& ps, const DownloadFileKind& kind) {
    ps.downloadFileName = ps.moduleSerial.str() + kind.extension;
    printText(ps.console, kind.message, ps.downloadFileName.c_str());
    DownloadFileTarget target;
    if (!openDownloadFile(ps, target)) {
        traceOutcome(ps, target.writer, false);
        return target.writer.lastErrno != 0 ? FileOutcome::Failed : FileOutcome::Declined;
    }
    auto contents = std::make_unique<DownloadContents>();
    takeDownloadContents(ps, *contents);
    writeFileHeader(*contents, target.writer);
    SummaryHours hours = kind.writeSummary(*contents, target.writer);
    kind.writeRecords(*contents, target.writer);
    bool landed = commitDownloadFile(ps, target);
    traceOutcome(ps, target.writer, landed);
    if (!landed) return FileOutcome::Failed;
    ps.savedDownloadFiles.push_back(ps.downloadFileName);
    // Hours already in the fleet (a file replaced) and hours of files that did not land
    // are not counted.
    if (kind.addsHours && !ps.replacedExisting) {
        ps.fleetFlameHours += hours.flameHours;
        ps.fleetTotalHours += hours.totalHours;
    }
    return FileOutcome::Landed;
}

}  // namespace

void writeDownloadFiles(ProgramState& ps) {
    ps.savedDownloadFiles.clear();
    if (!ps.dataValid || ps.abortRequested) {
        // An abort without a link error is the user's own Esc.
        bool stoppedByUser = ps.abortRequested && ps.linkFailureReason.empty();
        ps.abortRequested = true;
        if (overrideInterruptedNotice(ps, stoppedByUser)) ps.abortRequested = false;
    }
    if (!ps.linkUp) {
        // The link was lost (even when Alt+J overrode the notice): nothing can be written,
        // and the download ends as an aborted one, without offering a file to view.
        if (!ps.abortRequested) printText(ps.console, "\r\n *** WARNING *** The connection was lost: nothing to write\r\n");
        traceEvent(ps.trace, TraceFiles, "none written: the connection was lost");
        ps.abortRequested = true;
        return;
    }
    if (ps.abortRequested) {
        traceEvent(ps.trace, TraceFiles, "none written: the download was interrupted");
        return;
    }
    // Files go out whole: the writer does not stop for keys between them.
    DownloadPlan plan = planFor(ps);
    if (plan.files.empty()) {
        // Nothing written: nothing to enter in the index either.
        printText(ps.console, "\r\n *** WARNING *** VCM records not usable: no download file written\r\n");
        traceEvent(ps.trace, TraceFiles, "none written: VCM records not usable");
        return;
    }
    int landed = 0, failed = 0;
    for (const DownloadFileKind* kind : plan.files) {
        FileOutcome outcome = writeOneFile(ps, *kind);
        landed += outcome == FileOutcome::Landed;
        failed += outcome == FileOutcome::Failed;
    }
    ps.fileKindLetter = plan.kindLetter;
    ps.lastFileName = ps.moduleSerial.view();
    const bool nothingSaved = landed == 0 && failed > 0;
    if (nothingSaved)
        printText(ps.console, "               Nothing of this download was saved: free some space or choose another folder\r\n");
    // The flow goes on to the banner or another question: what failed stays in view
    // until the user has seen it.
    if (failed > 0) waitForContinue(ps);
    if (nothingSaved) {
        // Nothing of this download is on disk: an index entry would describe files that
        // hold another download, and there is no new file to view.
        ps.abortRequested = true;
        return;
    }
    addToIndex(ps);
}

void takeDownloadContents(const ProgramState& ps, DownloadContents& d) {
    d.ownerName = ps.ownerName.view();
    d.downloadDate = ps.downloadDate.view();
    d.heaterSerialEntry = ps.heaterSerialEntry.view();
    d.moduleSerialEntry = ps.moduleSerialEntry.view();
    d.coolantMode = ps.coolantMode;
    d.typeCode = ps.typeCode;
    d.firmwareVersion = ps.firmwareVersion;
    d.modelBits = ps.modelBits;
    std::memcpy(d.HeaderBlock, ps.HeaderBlock, sizeof d.HeaderBlock);
    std::memcpy(d.WordBlock, ps.WordBlock, sizeof d.WordBlock);
    std::memcpy(d.RecordBlock, ps.RecordBlock, sizeof d.RecordBlock);
    std::memcpy(d.HistoryBlock, ps.HistoryBlock, sizeof d.HistoryBlock);
}
