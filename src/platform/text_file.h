// Text files as the download folders hold them: every LF is written as CR LF (so "\r\n"
// lands as CR CR LF), and the CR of a CR LF is dropped on reading. Files that must never
// be left half written (download files, the index, the configuration) go through an
// atomic writer: a temporary file beside the target, renamed over it when complete.
#pragma once
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_faults.h"

// What a writer holds; TextWriter below owns it.
struct WriterHolding {
    int fd = -1;
    int lockFd = -1;         // atomic writer: holds the lock on the temporary file until it is renamed
    std::string pending;     // text not yet handed to the system
    std::string targetPath;  // where the file lands (through a symbolic link: the link's target)
    std::string tempPath;    // atomic writer only: the hidden temporary file
    bool atomic = false;
    bool failed = false;         // a write failed; sticky until the writer is closed or cleared
    bool plainLineEnds = false;  // LF stays LF: a file of this system, not of a download folder
    // The text on its way out in another character set (batch output in UTF-8); none:
    // the bytes as given.
    std::string (*convert)(std::string_view) = nullptr;
    int lastErrno = 0;
    // Atomic writer: the file is in place under its name, but its folder could not be
    // synced, so this disk has not confirmed that it will stay (lastErrno says why).
    bool landedUnconfirmed = false;
    FileFaults* faults = nullptr;
    sigset_t heldSignals{};  // atomic writer: the signal mask to put back when it is closed
    bool signalsHeld = false;
};

// A writer is never copied (two copies would close, rename or unlock one file twice). One
// that goes out of scope neither committed nor abandoned is abandoned: its temporary file
// is removed, its lock released and the signals it held back let through.
struct TextWriter : WriterHolding {
    TextWriter() = default;
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;
    ~TextWriter();
};

// Atomic writer: creates ".<name>.XXXXXX" in the target's folder (a symbolic link at
// `path` is followed: its target is replaced), locked while it is written, with the mode
// of the file it replaces or 0666 less the umask. Ending signals (SIGTERM, SIGHUP,
// SIGQUIT, SIGINT) wait until the writer is committed or abandoned, so an ending
// program leaves either the complete new file or the old one, and no temporary file.
bool openAtomicWriter(TextWriter& w, const std::string& path, FileFaults* faults = nullptr);
// Plain stream (PRINTOUT.TXT): created or emptied at once, written as it goes.
bool openStreamWriter(TextWriter& w, const std::string& path, FileFaults* faults = nullptr);
bool writerIsOpen(const TextWriter& w);

// Write text with LF turned into CR LF. Result: characters given (before the CR LF
// expansion), or -1 when the write failed.
int writeText(TextWriter& w, std::string_view text);
int writeFormat(TextWriter& w, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Plain stream: hands what was written so far to the system, so a printout survives
// the program being ended. False when this or any earlier write failed.
bool flushWriter(TextWriter& w);
// Plain stream: forgets an earlier failure (and the text it left unwritten), so the
// next piece of output is judged by its own writes.
void clearWriterFailure(TextWriter& w);

// Atomic writer: write out, fsync, close, rename over the target, fsync the folder. On
// any failure up to the rename (or an earlier failed write) the temporary file is
// removed, the target is left as it was, and the result is false. Once renamed the file
// is in place and the result is true; a folder sync that fails then only sets
// landedUnconfirmed. Plain stream: write out and close; false when anything failed.
bool commitWriter(TextWriter& w);

// The file a name held before a commit over it, kept aside (a hidden link of the
// writer's own pattern, or its bytes where the file system has no links) so that the
// commit can be undone when the file it belongs with cannot be saved.
struct KeptOldFile {
    std::string targetPath;
    std::string asidePath;  // the hidden link to the old file; "" when none
    std::string bytes;      // the old bytes, where no link could be made
    bool existed = false;   // there was a file to keep
    bool inMemory = false;
};
// Before commitWriter(w): keeps what w's target holds now. False (errno set) when an
// existing file could be neither linked nor read.
bool keepOldFile(const TextWriter& w, KeptOldFile& kept);
// After the commit: the old file back under its name, or the new one removed when there
// was none. False (errno set) when that failed.
bool restoreOldFile(KeptOldFile& kept);
// The commit stands: the kept link goes.
void dropOldFile(KeptOldFile& kept);
// Atomic writer: throw the temporary file away. Plain stream: close. Either way the lock
// and the held signals go.
void abandonWriter(TextWriter& w);
// Two atomic writers open at once, `first` opened before `second`, and `first` to be
// committed or abandoned before `second`: the ending signals stay held until `second`
// is done too.
void holdSignalsUntilBoth(TextWriter& first, TextWriter& second);

// Whether a file can be made in `folder`: a temporary file of the atomic writer's
// pattern for `name` is created there and removed at once. 0 when it could be, else
// the system's error number (EACCES, EROFS, ENOSPC, ...).
int fileCreationRefusal(const std::string& folder, const std::string& name, FileFaults* faults = nullptr);

// A hidden temporary file of the atomic writer found in a folder, and the name it was
// to be renamed to.
struct TemporaryFile {
    std::string name;
    std::string finalName;
};
std::vector<TemporaryFile> listTemporaryFiles(const std::string& folder);
// One pass over a folder: the names listFolder gives (hidden names left out) and the
// temporary files, for a caller that needs both.
void listFolderAndTemporaryFiles(const std::string& folder, std::vector<std::string>& names,
                                 std::vector<TemporaryFile>& temporaries);
// Removes a temporary file that no writer holds (a program that was killed left it).
// False when it is being written, or is gone or no plain file.
bool removeAbandonedTemporaryFile(const std::string& folder, const std::string& name);

// Readers open a file without waiting on it (a FIFO or a device named like a download
// file would block open and read) and keep only a regular file: for anything else the
// open fails with `notRegular` naming what the name is.
struct OpenFailure {
    int error = 0;                     // errno of a failed open (0 when it opened)
    const char* notRegular = nullptr;  // "a folder", "a FIFO", "a device", "a socket"
};
// "is a FIFO, not a <what>" or "cannot be read (<the system's words>)".
std::string openFailureText(const OpenFailure& failure, const char* what);

// Readers are never copied; one that goes out of scope is closed.
struct TextReader {
    std::FILE* file = nullptr;
    OpenFailure failure;

    TextReader() = default;
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;
    ~TextReader();
};

// False with errno set (ENOENT for a file that does not exist) when it cannot be opened.
bool openTextReader(TextReader& r, const std::string& path, FileFaults* faults = nullptr);
// True when a read of the file failed (an I/O error, a folder under the name).
bool readerFailed(const TextReader& r);
// Reads through the next LF or until maxChars characters have been read, whichever comes
// first, as fgets does with a buffer of maxChars + 1. A CR right before the LF is
// dropped. The LF itself stays in `line` when it was reached. False at end of file.
bool readTextChunk(TextReader& r, std::string& line, std::size_t maxChars);
void closeTextReader(TextReader& r);

// A reader for the first lines of a file, straight into the caller's buffer with read()
// and refilled as needed: no stream of the C library, for reading the head of many files.
struct HeadReader {
    int fd = -1;
    char* buffer = nullptr;
    std::size_t capacity = 0, next = 0, end = 0;
    bool ended = false;     // a read found the end of the file, or failed
    bool failed = false;    // a read failed (an I/O error)
    std::size_t limit = 0;  // bytes it reads at most (0: no limit); past them the file reads as ended
    std::size_t taken = 0;
    OpenFailure failure;

    HeadReader() = default;
    HeadReader(const HeadReader&) = delete;
    HeadReader& operator=(const HeadReader&) = delete;
    ~HeadReader();
};

// `limit`: the reader stops there, so a huge file (a sparse one, say) costs no more than
// its head.
bool openHeadReader(HeadReader& r, const std::string& path, char* buffer, std::size_t capacity, std::size_t limit = 0);
// As readTextChunk.
bool readTextChunk(HeadReader& r, std::string& line, std::size_t maxChars);
void closeHeadReader(HeadReader& r);

// Removes a trailing LF (and a CR before it) from a line read by readTextChunk.
void stripLineEnd(std::string& line);
