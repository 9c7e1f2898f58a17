// Opening a download file for writing, with the dialogue for a file that already exists
// (overwrite, or rename the old one away), and putting the finished file in place.
#pragma once
#include <string>

#include "platform/text_file.h"

struct Console;
struct DownloadFilesState;
struct ProgramState;

struct DownloadFileTarget {
    TextWriter writer;
    // An old file whose name differs from the new one only in letter case: removed once
    // the new file has landed, so the folder keeps one file of the name.
    std::string supersededName;
    std::string fileName;  // the name it was saved under
};

// Opens `downloadFileName` through the atomic writer; an existing file is only replaced
// when the new one is complete. Sets `replacedExisting`. False (after "Unable to record
// into") when there is no file to write.
bool openDownloadFile(ProgramState& ps, DownloadFileTarget& target);
// Puts the written file (named by `files`) in place. False (after "Unable to record into") when a write
// failed; the file that was there is then left as it was. A file in place whose folder
// could not be synced is saved: told so, with its durability not confirmed (the writer's
// landedUnconfirmed). With `kept`, the file the name held is kept aside first, so the
// caller can undo the commit (restoreOldFile) and then calls finishDownloadFile.
bool commitDownloadFile(Console& c, const DownloadFilesState& files, DownloadFileTarget& target,
                        KeptOldFile* kept = nullptr);
// After a commit with a kept file that stands: the kept file and an old name in another
// letter case go.
void finishDownloadFile(DownloadFileTarget& target, KeptOldFile& kept);

// Renames `from` to `to` in the current folder unless an entry named `to` (in any letter
// case) exists; never replaces a file.
bool renameWithoutReplacing(const std::string& from, const std::string& to);
