// The view flow: which download file to show (a serial looked up in the index, an index
// entry, or the file just downloaded or named on the command line), then viewing,
// printing, the companion file and the savings question.
#include "app/view_flow.h"

#include <optional>
#include <string>

#include "config/download_folder.h"
#include "console/enlarge_request.h"
#include "console/key_input.h"
#include "console/line_editor.h"
#include "index/index_list.h"
#include "index/index_table.h"
#include "platform/ascii.h"
#include "platform/folder_ops.h"
#include "savings/savings_questions.h"
#include "frame/screen_frame.h"
#include "viewer/print_file.h"
#include "viewer/screen_viewer.h"
#include "console/colour_roles.h"
#include "frame/program_state.h"

namespace {

constexpr int SerialBufferSize = 120;
constexpr int CannotOpenPauseMs = 2500;
constexpr const char* SerialPromptStatus = "[Esc] >Exit    [Enter] ><Default>    [ALT-C] >Change Index";
constexpr const char* TooLongStatus = "[Esc] >Exit    [ALT-S] >Summary    File too long: first 524 lines shown";


std::string firstWord(const std::string& text) {
    std::size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos) return std::string();
    std::size_t end = text.find(' ', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The index entry of the serial, or -1.
int findSerial(const IndexState& index, const std::string& word) {
    int count = index.count < static_cast<int>(index.table.size()) ? index.count : static_cast<int>(index.table.size());
    for (int i = 0; i < count; ++i)
        if (sameModuleSerial(word.c_str(), index.table[static_cast<std::size_t>(i)].moduleSerial.c_str())) return i;
    return -1;
}

void showSerialPrompt(Console& c, const ConfigState& settings) {
    drawBanner(c, false);
    showStatus(c, SerialPromptStatus, StatusInfo);
    setWindow(c, 1, 5, 80, 24);
    useColours(c, ColourRole::Text);
    printText(c, "\r\n Enter Velthar Control Module Serial # [CXXXXX]");
    printText(c, "\r\n or press [Enter] to view the index: <%.20s INDEX> ", settings.indexName.c_str());
}

// The file of this kind: its extension after the name.
void chooseKind(ViewerState& view, FileKind kind) {
    view.fileKind = kind;
    view.currentFileName = view.currentFileName.str() + "." + extensionOf(kind);
}

// A one-key answer: an extended key's second code is taken with it (so the Delete key's
// code cannot pass for S), and a console that can no longer be read answers Esc.
int readAnswerKey(Console& c, bool echo) {
    int key = echo ? readKeyEcho(c) : readKey(c);
    if (key == -1) return KeyEsc;
    if (key == ExtendedLeadZero || key == ExtendedLeadE0) readKey(c);
    return upperKey(key);
}

void reportUnknownSerial(Console& c, const std::string& word) {
    printText(c, "\r\n\r\n *** ERROR *** Cannot find %s. Check VCM Serial # entered\r\n", word.c_str());
    showStatus(c, StatusContinue, StatusInfo);
    readAnswerKey(c, false);  // any key continues; an extended key is taken whole
}

// Takes the chosen record through viewing as the serial prompt would.
void viewRecord(ProgramState& ps, const IndexRecord& record) {
    ps.view.lastFileName = record.moduleSerial.view();
    takeLastFile(ps.view);
    // The rebuild keeps the case of the extension it found.
    ps.view.fileKind = fileKindOfInitial(record.kind.c_str()[0]);
    chooseFileKind(ps.console, ps.view, ps.abortRequested);
    if (ps.abortRequested) return;
    int shown = openAndShowFile(ps.console, ps.view, ps.printoutStream);
    if (shown == 1 && offerOtherFile(ps.console, ps.view) == 1)
        shown = openAndShowFile(ps.console, ps.view, ps.printoutStream);
    if (shown == 1) offerSavings(ps);
    drawBanner(ps.console, false);
}

void viewSteps(ProgramState& ps, int mode) {
    ps.view.currentFileName.clear();
    if (mode == ViewAskSerial) askModuleSerial(ps);
    else takeLastFile(ps.view);
    if (ps.abortRequested) return;
    chooseFileKind(ps.console, ps.view, ps.abortRequested);
    if (ps.abortRequested) return;
    int opened = openAndShowFile(ps.console, ps.view, ps.printoutStream);
    if (opened == 1) {
        if (offerOtherFile(ps.console, ps.view) == 1) opened = openAndShowFile(ps.console, ps.view, ps.printoutStream);
        if (opened == 1) offerSavings(ps);
    }
    drawBanner(ps.console, false);
}

}  // namespace

void browseIndexAndView(ProgramState& ps) {
    if (std::optional<IndexRecord> record = browseIndex(ps.console, ps.index, ps.settings)) viewRecord(ps, *record);
}

void viewDownloadFile(ProgramState& ps, int mode) {
    const char* before = setEscAction(ps.console, EscLeavesTheView);
    viewSteps(ps, mode);
    setEscAction(ps.console, before);
}

void askModuleSerial(ProgramState& ps) {
    Console& c = ps.console;
    while (!ps.abortRequested) {
        showSerialPrompt(c, ps.settings);
        std::string buffer;
        int result = editLine(c, buffer, SerialBufferSize, EditorEndsOnExtendedKey);
        if (buffer.empty()) {
            browseIndexAndView(ps);
            continue;
        }
        if (buffer[0] == KeyEsc) {
            ps.abortRequested = true;
            return;
        }
        if (buffer[0] == '.') {
            if (result == -1) changeIndexFolder(ps);
            continue;
        }
        std::string word = firstWord(buffer);
        if (word.empty()) continue;
        int entry = findSerial(ps.index, word);
        if (entry < 0) {
            reportUnknownSerial(c, word);
            continue;
        }
        // The name is built from the serial as typed; opening finds the file whatever
        // the case of its name on disk.
        ps.view.currentFileName = word;
        ps.view.fileKind = fileKindOfInitial(ps.index.table[static_cast<std::size_t>(entry)].kind.c_str()[0]);
        return;
    }
}

void nameLastDownloadFile(ViewerState& view, const DownloadFilesState& files) {
    view.fileKind = files.kind;
    view.lastFileName = files.moduleSerial.view();
}

void takeLastFile(ViewerState& view) { view.currentFileName = view.lastFileName.view(); }

void chooseFileKind(Console& c, ViewerState& view, bool& abortRequested) {
    if (view.fileKind == FileKind::History || view.fileKind == FileKind::OldError)
        return chooseKind(view, view.fileKind);
    printText(c, "\r\n\r\n View the Error file or the Start file [E/S]? <E> ");
    for (;;) {
        int key = readAnswerKey(c, false);
        if (key == KeyEnter || key == 'E') return chooseKind(view, FileKind::Error);
        if (key == 'S') return chooseKind(view, FileKind::Start);
        if (key == KeyEsc) {
            view.fileKind = FileKind::None;
            view.currentFileName.clear();
            abortRequested = true;
            return;
        }
        printText(c, "\r\n Please press [Esc], [E], [S] or [Enter] ");
    }
}

int openAndShowFile(Console& c, ViewerState& view, TextWriter& printout) {
    // A file named on the command line is read from its own folder.
    std::string named = view.folder + view.currentFileName.str();
    std::string path = resolveNameIgnoringCase(named);
    TextReader file;
    if (view.currentFileName.empty() || isFolder(path) || !openTextReader(file, path)) {
        printText(c, "\r\n\r\n Cannot open %s. Please check filename and/or folder.\r\n", named.c_str());
        pauseMillis(c, CannotOpenPauseMs);
        return 0;
    }
    bool whole = loadFileLines(view.lineTable, file);
    closeTextReader(file);
    // The rule every reader of download files keeps: a file it refuses is not shown.
    std::string why;
    if (!checkDownloadLines(view.lineTable, why)) {
        freeFileLines(view.lineTable);
        printText(c, "\r\n\r\n Cannot show %s:\r\n %s.\r\n", named.c_str(), why.c_str());
        pauseMillis(c, CannotOpenPauseMs);
        return 0;
    }
    showFileHeader(c, view);
    scrollFile(c, view, printout, view.lineTable.lineCount, whole ? ViewerKeyHelp : TooLongStatus);
    freeFileLines(view.lineTable);
    askPrintFile(c, view, printout);
    return 1;
}

int offerOtherFile(Console& c, ViewerState& view) {
    FileKind other;
    if (view.fileKind == FileKind::Error) {
        printText(c, "\r\n View the Start file also [Y/N]? <Y> ");
        other = FileKind::Start;
    } else if (view.fileKind == FileKind::Start) {
        printText(c, "\r\n\r\n View the Error file also [Y/N]? <Y> ");
        other = FileKind::Error;
    } else {
        return 0;
    }
    int key = readAnswerKey(c, true);
    if (key == KeyEsc || key == 'N') {
        view.currentFileName.clear();
        return 0;
    }
    // The base name runs to the last full stop, so a dotted name keeps its dots.
    std::string name = view.currentFileName.str();
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return 0;
    view.currentFileName = name.substr(0, dot) + "." + extensionOf(other);
    view.fileKind = other;
    return 1;
}
