// The download folder: the two folder prompts, entering the folder (with the offer to
// create it during a download), and the folder's short name. A relative folder is taken
// from the start folder, so the same text means the same folder at start-up, at every
// download and in the next run. Typed text arrives upper-cased from the editor, so a
// folder whose name differs only in letter case is found and its spelling taken over.
#include "config/download_folder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "console/key_input.h"
#include "console/line_editor.h"
#include "index/index_rebuild.h"
#include "index/index_table.h"
#include "platform/folder_ops.h"
#include "platform/text_file.h"
#include "frame/prompts.h"
#include "frame/screen_frame.h"
#include "platform/ascii.h"
#include "frame/program_state.h"

namespace {

// No full stop (Linux folder names often hold one) and "\\" where "/" would be.
constexpr const char* RefusedFolderCharacters = "\\*?\"<>|,`^+=();";
// What can be typed at the folder prompts. The folder in use may be longer (the start
// folder, or a folder taken over after a failure); it is shown and kept whole.
constexpr int FolderEditLength = 259;
constexpr std::size_t NamedPathEnds = 36;  // a path too long to keep is named by its two ends
constexpr char PathSeparator = '/';
constexpr char DriveColon = ':';

void showStatusKeepingCursor(Console& c, const char* text, int kind) {
    WindowSave at;
    saveWindow(c, at);
    showStatus(c, text, kind);
    restoreWindow(c, at);
}

// One key; an extended key's second code is taken with it, so it cannot answer the
// next question. A console that can no longer be read answers Esc.
int readWholeKey(Console& c, bool echo) {
    int key = echo ? readKeyEcho(c) : readKey(c);
    if (key == -1) return KeyEsc;
    if (key == ExtendedLeadZero || key == ExtendedLeadE0) readKey(c);
    return key;
}

bool hasRefusedCharacter(const std::string& text) {
    return text.find_first_of(RefusedFolderCharacters) != std::string::npos;
}

bool namesDrive(const std::string& folder) { return folder.size() >= 2 && folder[1] == DriveColon; }

std::string joinFolder(const std::string& base, const std::string& name) {
    if (base.empty()) return name;
    if (base.back() == PathSeparator) return base + name;
    return base + PathSeparator + name;
}

// Where a folder text leads: an absolute path as it stands, a relative one from the
// start folder.
std::string anchoredPath(const std::string& startFolder, const std::string& folder) {
    if (folder.empty() || folder[0] == PathSeparator || startFolder.empty()) return folder;
    return joinFolder(startFolder, folder);
}

std::vector<std::string> splitPath(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        std::size_t slash = path.find(PathSeparator, from);
        parts.push_back(path.substr(from, slash == std::string::npos ? std::string::npos : slash - from));
        if (slash == std::string::npos) return parts;
        from = slash + 1;
    }
}

// `folder` with every component spelled as it exists on disk, found with letter case
// ignored; "" when some component is not an existing folder.
std::string spelledAsOnDisk(const std::string& startFolder, const std::string& folder) {
    std::vector<std::string> parts = splitPath(folder);
    bool absolute = !folder.empty() && folder[0] == PathSeparator;
    std::string onDisk = absolute ? std::string(1, PathSeparator) : anchoredPath(startFolder, ".");
    for (std::string& part : parts) {
        if (part.empty() || part == "." || part == "..") {
            if (!part.empty()) onDisk = joinFolder(onDisk, part);
            continue;
        }
        if (!isFolder(joinFolder(onDisk, part))) {
            std::string found = findNameIgnoringCase(onDisk, part);
            if (found.empty() || !isFolder(joinFolder(onDisk, found))) return "";
            part = found;
        }
        onDisk = joinFolder(onDisk, part);
    }
    std::string spelled;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) spelled.push_back(PathSeparator);
        spelled += parts[i];
    }
    return spelled;
}

// Makes downloadFolder the current folder; a drive-letter path never exists here.
bool changeIntoDownloadFolder(ConfigState& settings, const std::string& startFolder) {
    std::string folder = settings.downloadFolder.str();
    if (folder.empty() || namesDrive(folder)) return false;
    if (changeFolder(anchoredPath(startFolder, folder))) return true;
    std::string spelled = spelledAsOnDisk(startFolder, folder);
    if (spelled.empty() || !changeFolder(anchoredPath(startFolder, spelled))) return false;
    settings.downloadFolder = spelled;
    return true;
}

// One level: the parent must exist (its letter case may differ from the text).
bool createDownloadFolder(ConfigState& settings, const std::string& startFolder) {
    std::string folder = settings.downloadFolder.str();
    if (folder.empty() || namesDrive(folder)) return false;
    if (makeFolder(anchoredPath(startFolder, folder))) return changeFolder(anchoredPath(startFolder, folder));
    std::string trimmed = folder;
    while (trimmed.size() > 1 && trimmed.back() == PathSeparator) trimmed.pop_back();
    std::size_t slash = trimmed.rfind(PathSeparator);
    if (slash == std::string::npos || slash == 0) return false;
    std::string parent = spelledAsOnDisk(startFolder, trimmed.substr(0, slash));
    if (parent.empty()) return false;
    std::string spelled = parent + trimmed.substr(slash);
    if (!makeFolder(anchoredPath(startFolder, spelled)) || !changeFolder(anchoredPath(startFolder, spelled)))
        return false;
    settings.downloadFolder = spelled;
    return true;
}

// There are no drives here: a path that names one is reported, then found missing.
void runDriveStep(Console& c, const ConfigState& settings) {
    if (!namesDrive(settings.downloadFolder.str())) return;
    int letter = upperAscii(settings.downloadFolder.c_str()[0]);
    printText(c, "\r\n *** ERROR *** Unable to locate %c: drive as specified", letter);
    printText(c, "\r\n               Please exit program and check your computer\r\n");
    waitForContinue(c);
}

// The folder in use until now stays the download folder.
void fallBackToFolderInUse(Console& c, ConfigState& settings) { takeDownloadFolder(c, settings, currentFolder()); }

// Where the folder text leads on disk: its path as typed when that is a folder, its
// spelling on disk otherwise, or the typed path when neither exists.
std::string folderOnDisk(const ConfigState& settings, const std::string& startFolder) {
    const std::string typed = anchoredPath(startFolder, settings.downloadFolder.str());
    if (isFolder(typed)) return typed;
    std::string spelled = spelledAsOnDisk(startFolder, settings.downloadFolder.str());
    return spelled.empty() ? typed : anchoredPath(startFolder, spelled);
}

// Why an existing folder cannot be entered (or a folder on its path cannot be
// searched): the system's error number, 0 when it can, or when there is no such folder.
int entryRefusal(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? 0 : errno;
    if (!S_ISDIR(st.st_mode)) return 0;
    return ::faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

void tellNotFound(Console& c, const ConfigState& settings) {
    printMessageLine(c, " *** ERROR *** " + settings.downloadFolder.str() + " directory not found");
}

void tellCannotEnter(Console& c, const ConfigState& settings, int reason) {
    printMessageLine(c, " *** ERROR *** " + settings.downloadFolder.str() + " cannot be entered");
    printMessageLine(c, std::string(15, ' ') + std::strerror(reason));
}

// A folder that exists but cannot be entered, or where no file can be made: told with
// the system's reason and the advice that follows it. False then.
bool folderTakesDownloads(Console& c, const ConfigState& settings, const std::string& startFolder, FileFaults& faults) {
    if (namesDrive(settings.downloadFolder.str())) return true;
    const std::string path = folderOnDisk(settings, startFolder);
    if (int refusal = entryRefusal(path)) {
        tellCannotEnter(c, settings, refusal);
        printText(c, "\r\n");
        return false;
    }
    if (!isFolder(path)) return true;  // missing: the offer to create it follows
    int refusal = fileCreationRefusal(path, IndexFileName, &faults);
    if (refusal == 0) return true;
    printMessageLine(c, " *** ERROR *** No file can be made in " + settings.downloadFolder.str());
    printMessageLine(c, std::string(15, ' ') + std::strerror(refusal));
    printMessageLine(c, std::string(15, ' ') + adviceForSaveFailure(refusal));
    printText(c, "\r\n");
    return false;
}

void offerToCreateFolder(ProgramState& ps) {
    if (int refusal = entryRefusal(folderOnDisk(ps.settings, ps.startFolder))) {
        // It is there: creating it cannot help.
        tellCannotEnter(ps.console, ps.settings, refusal);
        waitForContinue(ps.console);
        confirmAbortDownload(ps);
        fallBackToFolderInUse(ps.console, ps.settings);
        return;
    }
    tellNotFound(ps.console, ps.settings);
    printText(ps.console, "\r\n\r\n Do you wish to create it [Y/N]? <Y>");
    int key = upperKey(readWholeKey(ps.console, true));
    printText(ps.console, "\r\n");
    if (key != 'N' && key != KeyEsc) {
        if (createDownloadFolder(ps.settings, ps.startFolder)) return;
        const int reason = errno;
        printText(ps.console, "\r\n *** ERROR *** Unable to create directory");
        printMessageLine(ps.console, std::string(15, ' ') + std::strerror(reason));
        waitForContinue(ps.console);
    }
    confirmAbortDownload(ps);
    fallBackToFolderInUse(ps.console, ps.settings);
}

enum class FolderAnswer { Esc, Kept, Taken };

FolderAnswer editFolder(ProgramState& ps) {
    for (;;) {
        std::string text = ps.settings.downloadFolder.str();
        editPath(ps.console, text, FolderEditLength, EditorEndsOnExtendedKey);
        if (isEscResult(text)) {
            stopAtUsersEsc(ps);
            return FolderAnswer::Esc;
        }
        // The folder in use is acceptable as it stands, whatever its name holds.
        if (text.empty() || text == ps.settings.downloadFolder.str()) return FolderAnswer::Kept;
        if (!hasRefusedCharacter(text)) {
            ps.settings.downloadFolder = text;
            return FolderAnswer::Taken;
        }
        printText(ps.console, "\r\n\r\n *** ERROR *** Invalid character(s) entered\r\n\r\n");
    }
}

}  // namespace

void promptDownloadFolder(ProgramState& ps) {
    showStatusKeepingCursor(ps.console, StatusDefaultHelp, StatusInfo);
    printText(ps.console, "\r\n Enter location you wish to download data to");
    printText(ps.console, "\r\n or press [Enter] to accept current location: ");
    if (ps.abortRequested) return;
    editFolder(ps);
    printText(ps.console, "\r\n");
}

void promptIndexFolder(ProgramState& ps) {
    showStatusKeepingCursor(ps.console, StatusDefaultHelp, StatusInfo);
    printText(ps.console, "\r\n\r\n Enter location of VANTOLIX download files:\r\n\r\n");
    if (ps.abortRequested) return;
    if (editFolder(ps) == FolderAnswer::Esc) printText(ps.console, "\r\n");
}

void chooseDownloadFolder(ProgramState& ps) {
    do {
        promptDownloadFolder(ps);
        if (ps.abortRequested) return;
    } while (!folderTakesDownloads(ps.console, ps.settings, ps.startFolder, ps.fileFaults));
    enterDownloadFolder(ps);
}

void enterDownloadFolder(ProgramState& ps) {
    if (ps.index.changed) saveIndex(ps.console, ps.index, ps.fileFaults);
    freeIndex(ps.index);
    runDriveStep(ps.console, ps.settings);
    if (!changeIntoDownloadFolder(ps.settings, ps.startFolder)) offerToCreateFolder(ps);
    ps.settings.indexName = indexNameOf(ps.settings.downloadFolder.str());
    WindowSave at;
    rebuildIndex(ps.console, ps.index, ps.fileFaults);
    // Taken after the rebuild: a message it printed stays above what follows.
    saveWindow(ps.console, at);
    importIndex(ps.console, ps.index);
    showStatus(ps.console, StatusDefaultHelp, StatusInfo);
    restoreWindow(ps.console, at);
    ps.settings.changed = true;
}

void enterFolder(Console& c, ConfigState& settings, const std::string& startFolder) {
    runDriveStep(c, settings);
    if (!changeIntoDownloadFolder(settings, startFolder)) {
        printText(c, "\r\n");
        if (int refusal = entryRefusal(folderOnDisk(settings, startFolder))) tellCannotEnter(c, settings, refusal);
        else tellNotFound(c, settings);
        waitForContinue(c);
        fallBackToFolderInUse(c, settings);
        settings.changed = true;
    }
    settings.indexName = indexNameOf(settings.downloadFolder.str());
}

bool takeDownloadFolder(Console& c, ConfigState& settings, const std::string& path) {
    if (path.size() <= settings.downloadFolder.capacity()) {
        settings.downloadFolder = path;
        return true;
    }
    printText(c, "\r\n\r\n *** ERROR *** Folder path too long to keep (%zu characters, at most %zu):", path.size(),
              settings.downloadFolder.capacity());
    printText(c, "\r\n               %s ... %s\r\n", path.substr(0, NamedPathEnds).c_str(),
              path.substr(path.size() - NamedPathEnds).c_str());
    waitForContinue(c);
    return false;
}

std::string indexNameOf(const std::string& folder) {
    std::size_t slash = folder.rfind(PathSeparator);
    return slash == std::string::npos ? folder : folder.substr(slash + 1);
}

void changeIndexFolder(ProgramState& ps) {
    promptIndexFolder(ps);
    if (ps.abortRequested) return;
    if (ps.index.changed) saveIndex(ps.console, ps.index, ps.fileFaults);
    freeIndex(ps.index);
    enterFolder(ps.console, ps.settings, ps.startFolder);
    rebuildIndex(ps.console, ps.index, ps.fileFaults);
    importIndex(ps.console, ps.index);
    drawBanner(ps.console, false);
    ps.settings.changed = true;
}
