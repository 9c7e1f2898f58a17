// A download file read whole for the fleet database: its bytes and their SHA-256, where
// it lies, and its lines checked as a download file, each record line with the fields
// of its kind. A file that fails a check names the line and why.
#pragma once
#include <string>

#include "records/file_header.h"
#include "records/file_kind.h"

struct DownloadFileRead {
    std::string path;    // as given, letter case resolved
    std::string folder;  // absolute
    std::string fileName;
    FileKind kind = FileKind::None;
    long long size = 0;
    std::string modified;  // modification time, UTC, "YYYY-MM-DD HH:MM:SS"
    std::string sha256;
    LineTable table;
    FileHeader header;
};

struct ReadProblem {
    int line = 0;  // 0: the file as a whole
    std::string reason;
};

bool readDownloadForFleet(const std::string& path, DownloadFileRead& file, ReadProblem& problem);

// "FILE: line N: reason", or "FILE: reason" for the file as a whole.
std::string problemText(const std::string& path, const ReadProblem& problem);
