// Opening a download file for writing, with the dialogue for a file that already exists
// (overwrite, or rename the old one away), and putting the finished file in place.
#pragma once
#include <string>

#include "platform/text_file.h"
#include "frame/program_state.h"

struct DownloadFileTarget {
    TextWriter writer;
    // An old file whose name differs from the new one only in letter case: removed once
    // the new file has landed, so the folder keeps one file of the name.
    std::string supersededName;
};

// Opens `downloadFileName` through the atomic writer; an existing file is only replaced
// when the new one is complete. Sets `replacedExisting`. False (after "Unable to record
// into") when there is no file to write.
bool openDownloadFile(ProgramState& ps, DownloadFileTarget& target);
// Puts the written file in place. False (after "Unable to record into") when a write
// failed; the file that was there is then left as it was.
bool commitDownloadFile(ProgramState& ps, DownloadFileTarget& target);

// Renames `from` to `to` in the current folder unless an entry named `to` (in any letter
// case) exists; never replaces a file.
bool renameWithoutReplacing(const std::string& from, const std::string& to);
