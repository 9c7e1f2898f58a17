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
#include "frame/program_state.h"

namespace {

struct DownloadFileKind {
    const char* extension;
    const char* message;
    SummaryHours (*writeSummary)(const DownloadContents&, TextWriter&);
    int (*writeRecords)(const DownloadContents&, TextWriter&);
    bool addsHours;  // the start file shares its download's hours with the error file
};

const DownloadFileKind OldErrorFile = {".OLD", "\r\n Creating VCM Old Error File: %s  [Esc to abort]", writeSummaryLine,
                                       writeOldErrorRecords, true};
const DownloadFileKind ErrorFile = {".ERR", "\r\n Creating VCM Error File: %s  [Esc to abort]", writeSummaryLine,
                                    writeErrorRecords, true};
const DownloadFileKind StartFile = {".STR", "\r\n Creating VCM Start File: %s  [Esc to abort]", writeSummaryLine,
                                    writeStartRecords, false};
const DownloadFileKind HistoryFile = {".HIS", "\r\n Creating VCM History File: %s  [Esc to abort]", writeHistorySummary,
                                      writeHistoryRecords, true};

struct DownloadPlan {
    std::vector<const DownloadFileKind*> files;
    FileKind kind = FileKind::None;
};

// The files a download gives, from the module kind and the record block's flags. A kind 2
// block whose byte 2044 is not 0, or a module of no known kind, gives none.
DownloadPlan planFor(const LinkState& link, const DownloadContents& download) {
    DownloadPlan plan;
    if (link.moduleKind == 3) {
        plan.files = {&HistoryFile};
        plan.kind = FileKind::History;
    } else if (link.moduleKind == 2 && download.RecordBlock[RecordUnusableAt] == 0) {
        if (download.RecordBlock[RecordNextStartAt] == 0) {
            plan.files = {&OldErrorFile};
            plan.kind = FileKind::OldError;
        } else {
            plan.files = {&ErrorFile, &StartFile};
            plan.kind = FileKind::Error;
        }
    }
    return plan;
}

// The notice for bad data or an abort, with its cause: the link error that ended the
// download (its reason stays on screen until a key is pressed), the user's own Esc, or
// bad data. True when the user overrides it with Alt+J.
bool overrideInterruptedNotice(Console& c, TraceLog& trace, const LinkState& link, bool stoppedByUser) {
    printText(c, "\r\n\r\n *** ERROR *** DOWNLOAD PROCESS INTERRUPTED!");
    // The status line's verdict on bad data gives way to the key help, so it is said here.
    const char* cause = !link.failureReason.empty()         ? link.failureReason.c_str()
                        : !stoppedByUser && !link.dataValid ? StatusBadData
                                                            : nullptr;
    if (cause != nullptr) printText(c, "\r\n *** ERROR *** %s", cause);
    if (stoppedByUser) {
        printText(c, "\r\n               The download was stopped by the user");
    } else {
        printText(c, "\r\n               Please check your serial cable connection");
        printText(c, "\r\n               and Velthar Control Module power connection and start again");
    }
    WindowSave work;
    saveWindow(c, work);
    showStatus(c, StatusContinue, StatusInfo);
    restoreWindow(c, work);
    traceEvent(trace, TraceResult, "DOWNLOAD PROCESS INTERRUPTED");
    discardTypedKeys(c);  // Alt+J typed before the notice showed overrides nothing
    int key = readKey(c);
    if (key != ExtendedLeadZero && key != ExtendedLeadE0) return false;
    int second = readKey(c);
    bool overridden = key == ExtendedLeadZero && second == CodeAltJ;
    if (overridden) traceEvent(trace, TraceKey, "Alt+J (write the files anyway)");
    return overridden;
}

void traceOutcome(TraceLog& trace, const DownloadFilesState& files, const TextWriter& writer, bool landed) {
    const char* name = files.fileName.c_str();
    if (landed) traceEventf(trace, TraceFiles, "written %s", name);
    else if (writer.lastErrno != 0)
        traceEventf(trace, TraceFiles, "failed %s: %s", name, std::strerror(writer.lastErrno));
    else traceEventf(trace, TraceFiles, "declined %s (not replaced)", name);
}

// What became of one download file: written and waiting to be put in place, landed,
// the user chose not to write it (Esc in the existing-file dialogue), or the system
// refused it (a full disk, no right to write) or it went with the other file of its pair.
enum class FileOutcome { Written, Landed, Declined, Failed };

struct DownloadFile {
    const DownloadFileKind* kind = nullptr;
    std::string name;
    DownloadFileTarget target;
    SummaryHours hours;
    bool replacesExisting = false;
    FileOutcome outcome = FileOutcome::Declined;
};

// The existing-file dialogue, the open and the writing: all but putting the file in place.
void writeOneFile(ProgramState& ps, const DownloadFileKind& kind, DownloadFile& file) {
    file.kind = &kind;
    file.name = ps.files.moduleSerial.str() + kind.extension;
    ps.files.fileName = file.name;
    printText(ps.console, kind.message, file.name.c_str());
    if (!openDownloadFile(ps, file.target)) {
        traceOutcome(ps.trace, ps.files, file.target.writer, false);
        file.outcome = file.target.writer.lastErrno != 0 ? FileOutcome::Failed : FileOutcome::Declined;
        return;
    }
    file.replacesExisting = ps.files.replacedExisting;
    writeFileHeader(ps.download, file.target.writer);
    file.hours = kind.writeSummary(ps.download, file.target.writer);
    kind.writeRecords(ps.download, file.target.writer);
    file.outcome = FileOutcome::Written;
}

void putInPlace(ProgramState& ps, DownloadFile& file, KeptOldFile* kept) {
    ps.files.fileName = file.name;
    bool landed = commitDownloadFile(ps.console, ps.files, file.target, kept);
    traceOutcome(ps.trace, ps.files, file.target.writer, landed);
    file.outcome = landed ? FileOutcome::Landed : FileOutcome::Failed;
}

// A file written but not put in place, because the other file of its pair was not saved.
void withhold(Console& c, TraceLog& trace, DownloadFile& file) {
    abandonWriter(file.target.writer);
    file.outcome = FileOutcome::Failed;
    printMessageLine(c,
                     " *** ERROR *** " + file.name + " is not saved either: the two files of a download go together");
    printText(c, "\r\n");
    traceEventf(trace, TraceFiles, "withheld %s (its pair was not saved)", file.name.c_str());
}

// The first file of the pair is in place, the second could not be: the first goes back
// to what it was, so the folder never holds the halves of two downloads.
void rollBack(ProgramState& ps, DownloadFile& first, KeptOldFile& kept) {
    const bool hadOld = kept.existed;
    if (restoreOldFile(kept)) {
        first.outcome = FileOutcome::Failed;
        printMessageLine(ps.console, " *** ERROR *** " + first.name +
                                         (hadOld ? " is back as it was" : " is removed again") +
                                         ": the two files of a download go together");
        traceEventf(ps.trace, TraceFiles, "rolled back %s", first.name.c_str());
    } else {
        printMessageLine(ps.console,
                         " *** ERROR *** " + first.name + " could not be put back: " + std::strerror(errno));
        printMessageLine(ps.console, std::string(15, ' ') + first.name + " holds this download, " +
                                         ps.files.moduleSerial.str() + StartFile.extension + " an earlier one");
        finishDownloadFile(first.target, kept);
    }
    printText(ps.console, "\r\n");
}

// An error file and a start file are saved both or neither: both are written first,
// then put in place in order, the first undone when the second cannot be. A file the
// user chose not to write leaves the other to be saved alone, as asked.
void savePair(ProgramState& ps, DownloadFile& first, DownloadFile& second) {
    const bool firstWritten = first.outcome == FileOutcome::Written;
    const bool secondWritten = second.outcome == FileOutcome::Written;
    if (!firstWritten || !secondWritten) {
        for (DownloadFile* file : {&first, &second}) {
            if (file->outcome != FileOutcome::Written) continue;
            const DownloadFile& other = file == &first ? second : first;
            if (other.outcome == FileOutcome::Failed) withhold(ps.console, ps.trace, *file);
            else putInPlace(ps, *file, nullptr);
        }
        return;
    }
    holdSignalsUntilBoth(first.target.writer, second.target.writer);
    KeptOldFile kept;
    putInPlace(ps, first, &kept);
    if (first.outcome != FileOutcome::Landed) {
        withhold(ps.console, ps.trace, second);
        return;
    }
    putInPlace(ps, second, nullptr);
    if (second.outcome == FileOutcome::Landed) finishDownloadFile(first.target, kept);
    else rollBack(ps, first, kept);
}

// Hours already in the fleet (a file replaced) and hours of files that did not land are
// not counted.
void countFleetHours(IndexState& index, const DownloadFile& file) {
    if (file.outcome != FileOutcome::Landed || !file.kind->addsHours || file.replacesExisting) return;
    addFleetHours(index, file.hours.flameHours, file.hours.totalHours);
}

int firstReason(const std::vector<DownloadFile>& files) {
    for (const DownloadFile& file : files)
        if (file.outcome == FileOutcome::Failed && file.target.writer.lastErrno != 0)
            return file.target.writer.lastErrno;
    return 0;
}

}  // namespace

SaveOutcome writeDownloadFiles(ProgramState& ps) {
    ps.files.saved.clear();
    bool interrupted = false;
    if (!ps.link.dataValid || downloadStopped(ps)) {
        // An abort without a link error is the user's own Esc.
        bool stoppedByUser = ps.abortRequested && ps.link.failureReason.empty();
        interrupted = !overrideInterruptedNotice(ps.console, ps.trace, ps.link, stoppedByUser);
        // Alt+J takes back the user's Esc: the files are written after all.
        if (!interrupted) ps.abortRequested = false;
    }
    if (!ps.link.up) {
        // The link was lost (even when Alt+J overrode the notice): nothing can be written,
        // and the download ends without offering a file to view.
        if (!interrupted) printText(ps.console, "\r\n *** WARNING *** The connection was lost: nothing to write\r\n");
        traceEvent(ps.trace, TraceFiles, "none written: the connection was lost");
        return SaveOutcome::LinkLost;
    }
    if (interrupted) {
        traceEvent(ps.trace, TraceFiles, "none written: the download was interrupted");
        return SaveOutcome::Interrupted;
    }
    // Files go out whole: the writer does not stop for keys between them.
    DownloadPlan plan = planFor(ps.link, ps.download);
    if (plan.files.empty()) {
        // Nothing written: nothing to enter in the index either.
        printText(ps.console, "\r\n *** WARNING *** VCM records not usable: no download file written\r\n");
        traceEvent(ps.trace, TraceFiles, "none written: VCM records not usable");
        return SaveOutcome::RecordsUnusable;
    }
    std::vector<DownloadFile> files(plan.files.size());
    for (std::size_t i = 0; i < plan.files.size(); ++i) writeOneFile(ps, *plan.files[i], files[i]);
    if (files.size() == 2) savePair(ps, files[0], files[1]);
    else if (files[0].outcome == FileOutcome::Written) putInPlace(ps, files[0], nullptr);
    int landed = 0, failed = 0;
    bool unconfirmed = false;
    for (const DownloadFile& file : files) {
        countFleetHours(ps.index, file);
        if (file.outcome == FileOutcome::Landed) ps.files.saved.push_back(file.name);
        landed += file.outcome == FileOutcome::Landed;
        failed += file.outcome == FileOutcome::Failed;
        unconfirmed = unconfirmed || (file.outcome == FileOutcome::Landed && file.target.writer.landedUnconfirmed);
    }
    ps.files.kind = plan.kind;
    const bool nothingSaved = landed == 0 && failed > 0;
    if (nothingSaved) {
        printText(ps.console, "               Nothing of this download was saved\r\n");
        printText(ps.console, "               %s\r\n", adviceForSaveFailure(firstReason(files)));
    }
    // The flow goes on to the banner or another question: what failed stays in view
    // until the user has seen it.
    if (failed > 0 || unconfirmed) waitForContinue(ps.console);
    if (nothingSaved) {
        // Nothing of this download is on disk: an index entry would describe files that
        // hold another download, and there is no new file to view.
        return SaveOutcome::NotSaved;
    }
    addToIndex(ps);
    return SaveOutcome::Done;
}
