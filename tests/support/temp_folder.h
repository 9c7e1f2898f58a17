// File fixtures that need no program: a fresh temporary folder, a file size limit, and
// whole files read and written byte for byte.
#pragma once
#include <string>
#include <sys/resource.h>
#include <vector>

// Changes into a fresh temporary folder; changes back and removes it at the end.
struct TempFolder {
    std::string path;
    std::string previous;
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
};

// Writes beyond `bytes` fail with EFBIG while this lives: a stand-in for a full disk
// (the tests run as root, which ignores file modes).
struct FileSizeLimit {
    rlimit saved{};
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
};

// Every entry of the current folder, hidden ones (left-over temporary files) included,
// in sorted order.
std::vector<std::string> folderEntries();

// Whole files, byte for byte.
std::string readFileBytes(const std::string& path);
void writeFileBytes(const std::string& path, const std::string& bytes);
