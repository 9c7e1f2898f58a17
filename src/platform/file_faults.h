// Failures injected into the file layer by tests: the Nth call of one kind (a write, an
// fsync, a close, a rename, the open of a file to read, a hard link) fails with a chosen error number, as a full disk or a failing
// device would make it fail. A writer reaches the record through the pointer it was
// opened with; the program opens its writers with its own record, which asks for nothing.
#pragma once
#include <cerrno>
#include <string>
#include <string_view>

enum class FileCall { Create, Write, Fsync, Close, Rename, SyncFolder, OpenToRead, Link };

struct FileFaults {
    FileCall call = FileCall::Write;
    int failAt = 0;         // the call (1 = the first) that fails; 0: none fails
    bool andAfter = false;  // every later call of the kind fails too (a full disk)
    int failErrno = ENOSPC;
    std::string onlyFile;  // only for files of this name (the name without its folder); "" for all
    int seen = 0;          // calls of the kind made so far
};

// Counts one call of `call` for the file `path`; true (with errno set) when it is to fail.
inline bool injectedFailure(FileFaults* faults, FileCall call, std::string_view path) {
    if (faults == nullptr || faults->failAt <= 0 || faults->call != call) return false;
    if (!faults->onlyFile.empty()) {
        std::size_t slash = path.rfind('/');
        if (path.substr(slash == std::string_view::npos ? 0 : slash + 1) != faults->onlyFile) return false;
    }
    int n = ++faults->seen;
    if (n == faults->failAt || (faults->andAfter && n > faults->failAt)) {
        errno = faults->failErrno;
        return true;
    }
    return false;
}
