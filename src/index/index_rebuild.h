// Rebuilding VANTOLIX.IND from the download files of the current folder.
#pragma once
#include <string>
#include <vector>

#include "records/rebuild_reading.h"

struct Console;
struct IndexState;
struct FileFaults;

// A file with a download file's name that the rebuild left out, and why.
struct LeftOutFile {
    std::string name;
    std::string why;
};

// One look at the current folder: temporary files of saves that a killed program left
// behind are removed (those another running program is writing are left alone), then
// every file the index holds is read by the rule of what a download file is.
struct FolderScan {
    std::vector<RebuildEntry> entries;  // in the order the folder lists them
    std::vector<LeftOutFile> leftOut;
};
FolderScan scanDownloadFolder();

// The index rebuilt and written, and the fleet's hours of its files added up anew in
// `files`; files left out are kept in index.filesNotRead for tellFilesNotRead. The ending
// signals wait only while the index file is written and renamed, never while the folder
// is read.
void rebuildIndex(Console& c, IndexState& index, FileFaults& faults);
// Names the files the last rebuild left out, in the work window, once.
void tellFilesNotRead(Console& c, IndexState& index);
