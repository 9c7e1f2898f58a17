// The existing-file dialogue and the atomic placing of a download file.
#include "download/file_open.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/key_input.h"
#include "console/line_editor.h"
#include "frame/screen_frame.h"
#include "platform/folder_ops.h"
#include "frame/program_state.h"

namespace {

constexpr int NameEntrySize = 80;
constexpr const char* NameRefused = "^!|/><:;,'\"[]()+=*%`{}\\?";

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// `reason` is the system's error number when a write or create failed (an advice line
// says why), 0 when the user chose not to write the file.
void reportUnableToRecord(Console& c, const DownloadFilesState& files, int reason) {
    printText(c, "\r\n *** ERROR *** Unable to record into %s\r\n", files.fileName.c_str());
    if (reason != 0) printText(c, "               %s\r\n", std::strerror(reason));
}

void reportSavedUnconfirmed(Console& c, const DownloadFilesState& files, int reason) {
    printMessageLine(c, " *** WARNING *** " + files.fileName + " is saved; this disk did not confirm it will stay");
    printMessageLine(c, std::string(15, ' ') + std::strerror(reason));
    printText(c, "\r\n");
}

// A name that differs from the new one only in letter case goes once the new file stands;
// on a file system that ignores letter case both names are the one new file.
void removeSupersededName(const DownloadFileTarget& target) {
    if (!target.supersededName.empty() && !sameFile(target.supersededName, target.fileName))
        ::unlink(target.supersededName.c_str());
}

// N at the overwrite question: the old file must go to another name first. False when
// the user gave up with Esc.
bool renameExistingAway(Console& c, const DownloadFilesState& files, const std::string& existingName) {
    std::string entry;
    for (;;) {
        printText(c, "\r\n Enter alternate name for existing file (%s) : ", files.fileName.c_str());
        discardTypedKeys(c);
        editLine(c, entry, NameEntrySize, EditorIgnoresExtendedKeys);
        printText(c, "\r\n");
        if (isEscResult(entry)) return false;
        if (entry.empty() || entry.find_first_of(NameRefused) != std::string::npos) {
            printText(c, "\r\n *** ERROR *** Invalid file name\r\n");
            continue;
        }
        if (renameWithoutReplacing(existingName, entry)) return true;
        printText(c, "\r\n *** ERROR *** Unable to rename %s with %s\r\n", existingName.c_str(), entry.c_str());
    }
}

// Y at the overwrite question. Other keys (Esc included) lead to the alternate name.
bool confirmOverwrite(Console& c, const DownloadFilesState& files) {
    printText(c, "\r\n\r\n *** WARNING *** %s EXISTS, OVERWRITE [Y/N]? <N> ", files.fileName.c_str());
    discardTypedKeys(c);
    int key = readKeyEcho(c);
    if (key == ExtendedLeadZero || key == ExtendedLeadE0) readKey(c);  // drop the second code
    return upperKey(key) == 'Y';
}

}  // namespace

bool renameWithoutReplacing(const std::string& from, const std::string& to) {
    if (from.empty() || to.empty() || !findNameIgnoringCase(".", to).empty()) return false;
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the no-replace rename: a hard link cannot replace either.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    if (errno != EPERM && errno != ENOTSUP) return false;
    // Nor hard links (FAT): the name was found free just above.
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool openDownloadFile(ProgramState& ps, DownloadFileTarget& target) {
    ps.files.replacedExisting = false;
    target.supersededName.clear();
    bool mayWrite = true;
    if (fileExistsIgnoringCase(".", ps.files.fileName)) {
        const std::string existingName = findNameIgnoringCase(".", ps.files.fileName);
        if (confirmOverwrite(ps.console, ps.files)) {
            if (existingName != ps.files.fileName) target.supersededName = existingName;
        } else {
            printText(ps.console, "\r\n");
            mayWrite = renameExistingAway(ps.console, ps.files, existingName);
        }
        ps.files.replacedExisting = mayWrite;
    }
    if (mayWrite && openAtomicWriter(target.writer, ps.files.fileName, &ps.fileFaults)) return true;
    ps.files.replacedExisting = false;
    reportUnableToRecord(ps.console, ps.files, mayWrite ? target.writer.lastErrno : 0);
    return false;
}

bool commitDownloadFile(Console& c, const DownloadFilesState& files, DownloadFileTarget& target, KeptOldFile* kept) {
    if (kept != nullptr && !keepOldFile(target.writer, *kept)) {
        target.writer.lastErrno = errno;
        abandonWriter(target.writer);
        reportUnableToRecord(c, files, target.writer.lastErrno);
        return false;
    }
    if (!commitWriter(target.writer)) {
        if (kept != nullptr) dropOldFile(*kept);
        reportUnableToRecord(c, files, target.writer.lastErrno);
        return false;
    }
    if (target.writer.landedUnconfirmed) reportSavedUnconfirmed(c, files, target.writer.lastErrno);
    target.fileName = files.fileName;
    if (kept == nullptr) removeSupersededName(target);
    return true;
}

void finishDownloadFile(DownloadFileTarget& target, KeptOldFile& kept) {
    dropOldFile(kept);
    removeSupersededName(target);
}
